// GitDeployer: publishes the generated site (the workspace's public/ folder)
// to a git remote by running the git command-line tool in that folder. Its
// own notices and the live output of every git command go to one output
// callback (the desktop program's console, or standard output on the
// command line).
//
// git always runs with an argument vector in the work folder, never through
// a shell, so a deploy URL or a commit message reaches git as one argument
// whatever characters it holds. git runs without standard input and with
// GIT_TERMINAL_PROMPT=0: a remote that wants a password fails at once with
// git's own message instead of waiting for an answer nobody can type.
// Nothing it hands on shows the password or token of an address: git's
// output and its notices go through WithoutPassword.
//
// Operations return false when git (or starting it) failed; the output
// callback has then seen git's messages, and a reason that did not come from
// git (a missing folder, git not installed) goes to the diagnostic sink.
//
// Thread safety: none; one thread uses it. A run keeps that thread's GLib
// main context running (see CommandRunner), so another operation may start
// in the middle of one; it finishes before the first goes on.
#pragma once

#include <glib/gi18n.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/diagnostics.h"
#include "deploy/command_runner.h"

namespace tarn {

// Receives notices and git's output chunks; 0 means go on, anything else
// stops the command that is running.
using OutputCallback = std::function<int(const std::string& text)>;

// What origin's master holds, seen from this repository, before a push.
enum class RemoteSite {
  // Nothing to keep apart: no master yet, a master without a site (only a
  // README or a licence), or one that shares history with this repository.
  kJoinable,
  // A site (index.html at the root) that this repository's history does not
  // share: pushing would lay a new site over someone's published one.
  kForeign,
  // origin could not be asked, or its master could not be fetched; the push
  // that follows fails the same way and says why in git's words.
  kUnreachable,
  // The local checks failed (git could not compare the two histories).
  kUnknown,
};

class GitDeployer {
 public:
  // The branch that init creates and every push names.
  static constexpr const char* kBranch = "master";

  static constexpr const char* kRepositoryReadyNotice = ".git is all ready";
  static constexpr const char* kRemoteReadyNotice = "remote is ready";
  static constexpr const char* kConflictNotice = N_("提交冲突，试图执行\"git pull\"用以解决");
  // Where CheckRemoteSite keeps origin's master.
  static constexpr const char* kRemoteBranch = "refs/remotes/origin/master";

  GitDeployer() = default;

  // Where reasons for failures that git did not print go. When none is set
  // they go to the output callback, like a notice.
  void set_diagnostic_sink(DiagnosticSink sink) { sink_ = std::move(sink); }

  // Makes work_dir the folder git runs in and, when callback is given,
  // the output callback. Sends ".git is all ready" when work_dir/.git is a
  // folder; otherwise runs "git init" there (branch master). False when the
  // folder is missing or a symbolic link, or git init failed.
  bool InitRepository(const std::string& work_dir, OutputCallback callback = nullptr);

  // Remembers url and makes origin, where Push pushes, point at it: runs
  // "git remote add origin URL" when there is no origin; sends "remote is
  // ready" when origin already has this URL; when origin has another (the
  // deploy URL was changed), says so, passwords left out, and sets origin's
  // URL to this one. False when a git command failed.
  bool SetRemote(const std::string& url);

  // text with the user part of every address in it ("scheme://USER@host")
  // masked, for messages and for git's output: a password is written as
  // "***" after the user name ("https://ann:***@host/blog.git"), and a user
  // part without one, which may be a token ("https://TOKEN@host/..."), as
  // "***" whole. Addresses without "://" ("git@host:blog.git") carry no
  // secret and are left as they are.
  static std::string WithoutPassword(std::string_view text);

  // Runs "git add -A ." and "git commit -m MESSAGE". When *message is empty
  // or message is null the automatic message is used, and *message (when
  // given) receives it. Nothing to commit is not a failure; false when git
  // failed otherwise (no identity configured, say).
  bool Commit(std::string* message = nullptr);

  // Pushes master to origin. When the remote has commits this repository
  // lacks, sends the conflict notice, pulls and pushes again. The last push's
  // exit status decides: false when it failed.
  bool Push();

  // Asks origin whether its master holds a site this repository's history
  // does not share: ls-remote; unless master's history holds that tip
  // already, a fetch of master into origin/master (streamed) and local
  // checks. Call after SetRemote and Commit.
  RemoteSite CheckRemoteSite();

  // Joins the fetched origin/master (see CheckRemoteSite) into master with
  // a merge commit that keeps master's files exactly: the remote's earlier
  // site stays in the history and the next push is a plain fast-forward,
  // never a forced one. False when the merge failed.
  bool ReplaceRemoteSite();

  // Merges origin's master into master, joining unrelated histories. A
  // merge that stops on a conflict is aborted, so no conflict markers are
  // left to be committed. False when the pull failed.
  bool Pull();

  // Runs "git status". False when it failed.
  bool Status();

  // Hands text, addresses masked (WithoutPassword) and followed by a line
  // break, to the output callback; its result is ignored. Does nothing
  // without a callback.
  void Notify(const std::string& text);

  // Runs argv in the work folder, streaming its output to the callback.
  // A missing work folder is reported and nothing runs.
  CommandResult RunInWorkDir(const std::vector<std::string>& argv);

  // "<13 digits> TarnBlogEdit Commit": the seconds from 1970-01-01 08:00:00
  // local time to the local time of now, and "000" for the milliseconds.
  static std::string AutomaticCommitMessage(std::time_t now);

  // True when the push output says the remote holds commits this
  // repository lacks (the case a pull can resolve).
  static bool IsRejectedAsBehind(const std::string& push_output);

  // Runs argv as CommandRunner::RunProgram does, handing its output to
  // callback line by line (a line ends at "\n" or "\r", so progress counts
  // still move) through WithoutPassword; an address split between two reads
  // is masked all the same. The last line without an end follows when the
  // program is done. The result's output is git's own, unmasked, for the
  // caller to examine. Every git command whose output tarn shows runs
  // through it; same thread rules as RunProgram. mask replaces
  // WithoutPassword for tools whose output may hold other secrets.
  static CommandResult RunStreamed(const std::vector<std::string>& argv,
                                   const ProgramOptions& options, const OutputCallback& callback,
                                   std::string (*mask)(std::string_view) = WithoutPassword);

  // How every git command of tarn runs in work_dir: no prompt, no editor,
  // none of a calling git hook's variables that would point git at another
  // repository, and no search for a repository above work_dir.
  static ProgramOptions GitOptions(const std::string& work_dir);

  const std::string& work_dir() const { return work_dir_; }
  // The output callback InitRepository set (null when none).
  const OutputCallback& output() const { return callback_; }
  const std::string& remote_url() const { return remote_url_; }

 private:
  // Runs a git command quietly (its output is not streamed), for checks.
  CommandResult RunQuietly(const std::vector<std::string>& argv);
  void Report(const std::string& reason);

  std::string work_dir_;
  OutputCallback callback_;
  std::string remote_url_;
  DiagnosticSink sink_;
};

}  // namespace tarn
