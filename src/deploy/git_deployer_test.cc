#include "deploy/git_deployer.h"

#include <glib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/git_sandbox.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A scratch folder and a git configuration of its own, so that neither the
// machine's nor the user's settings (identity, default branch) leak in.
class GitDeployerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.str();
    work_ = root_ + "/public";
    fs::create_directories(work_);
    GitSandbox(temp_, "main").Apply();
    deployer_.set_diagnostic_sink([this](const std::string& m) { reasons_.push_back(m); });
  }
  std::string LastSubject() {
    return deployer_.RunInWorkDir({"git", "log", "-1", "--format=%s"}).output;
  }

  TempDir temp_{"git"};
  std::string root_;
  std::string work_;
  std::vector<std::string> reasons_;
  GitDeployer deployer_;
};

TEST(GitDeployerMessageTest, AutomaticMessageCountsFromTheEpochReadEightHoursAhead) {
  const char* old_tz = getenv("TZ");
  std::string saved = old_tz ? old_tz : "";
  // 2020-02-05 16:00:00 at UTC+8 is 08:00:00 UTC.
  const std::time_t instant = 1580889600;
  setenv("TZ", "CST-8", 1);
  tzset();
  EXPECT_EQ(GitDeployer::AutomaticCommitMessage(instant), "1580889600000 TarnBlogEdit Commit");
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(GitDeployer::AutomaticCommitMessage(instant), "1580860800000 TarnBlogEdit Commit");
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(GitDeployer::AutomaticCommitMessage(instant), "1580842800000 TarnBlogEdit Commit");
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(GitDeployerMessageTest, CredentialsInAddressesAreLeftOutOfMessages) {
  const std::vector<std::pair<std::string, std::string>> masked = {
      {"https://ann:ghp_TOKEN@github.com/ann/blog.git", "https://ann:***@github.com/ann/blog.git"},
      {"https://x:p@ss:w@rd@host/r.git", "https://x:***@host/r.git"},
      // A token alone in the user part, as hosted git hands them out.
      {"https://ghp_TOKEN@github.com/ann/blog.git", "https://***@github.com/ann/blog.git"},
      {"https://ann@host/blog.git", "https://***@host/blog.git"},
      // Characters an address allows in a password do not end it early.
      {"https://ann:a;b,c'd@host", "https://ann:***@host"},
      // Every address of a text, as git remote -v prints them.
      {"origin\thttps://ann:pw@h/x (fetch)\norigin\thttps://TOK@h/x (push)\n",
       "origin\thttps://ann:***@h/x (fetch)\norigin\thttps://***@h/x (push)\n"},
      {"fatal: unable to access 'ssh+git://TOK@h:22/x': refused",
       "fatal: unable to access 'ssh+git://***@h:22/x': refused"}};
  for (const auto& [text, shown] : masked) EXPECT_EQ(GitDeployer::WithoutPassword(text), shown);
  // Nothing to hide: no user part, an '@' only past the host, no scheme.
  for (const char* text : {"https://host/blog.git", "git@github.com:ann/blog.git",
                           "/srv/git/blog.git", "https://host/a:b@c", "https://host:8443/blog.git",
                           "see https://host and mail me@x.org", "://@", "https://@host/x"})
    EXPECT_EQ(GitDeployer::WithoutPassword(text), text);
}

// The 1,023-byte reads of the command runner cut the address in two: each
// half alone shows nothing to mask.
TEST(GitDeployerMessageTest, StreamedOutputIsMaskedWhereAReadEndsInAnAddress) {
  const std::string filler(CommandRunner::kChunkSize - 12, '.');
  std::string shown;
  CommandResult result =
      GitDeployer::RunStreamed({"printf", "%s", filler + "https://ann:secret@host/x\nlast"},
                               ProgramOptions(), [&](const std::string& text) {
                                 shown += text;
                                 return 0;
                               });
  ASSERT_TRUE(result.succeeded()) << result.error;
  EXPECT_EQ(shown, filler + "https://ann:***@host/x\nlast");
}

TEST(GitDeployerMessageTest, RecognisesAPushRejectedBecauseTheRemoteIsAhead) {
  // git up to 2.41.
  EXPECT_TRUE(GitDeployer::IsRejectedAsBehind(
      "hint: See the 'Note about fast-forwards' in 'git push --help' for details.\n"
      "HINT: 'GIT PULL ...') BEFORE PUSHING AGAIN.\n"));
  // Newer git words its advice differently.
  EXPECT_TRUE(GitDeployer::IsRejectedAsBehind(
      "hint: have locally. This is usually caused by another repository pushing to\n"
      "hint: the same ref. If you want to integrate the remote changes, use\n"
      "hint: 'git pull' before pushing again.\n"));
  // Hints switched off or translated: the status line still says it.
  EXPECT_TRUE(GitDeployer::IsRejectedAsBehind(
      "To /tmp/r.git\n ! [rejected]        master -> master (fetch first)\nerror: 无法推送\n"));
  EXPECT_TRUE(GitDeployer::IsRejectedAsBehind(
      " ! [rejected]        master -> master (non-fast-forward)\n"));

  // Rejections a pull cannot mend, and other failures.
  EXPECT_FALSE(GitDeployer::IsRejectedAsBehind(
      " ! [remote rejected] master -> master (pre-receive hook declined)\n"));
  EXPECT_FALSE(GitDeployer::IsRejectedAsBehind(" ! [rejected]        v1 -> v1 (already exists)\n"));
  EXPECT_FALSE(GitDeployer::IsRejectedAsBehind(
      "fatal: '/nowhere' does not appear to be a git repository\n"));
  EXPECT_FALSE(GitDeployer::IsRejectedAsBehind("Everything up-to-date\n"));
}

TEST_F(GitDeployerTest, MissingFolderIsAnErrorAndGitNeverRunsElsewhere) {
  std::string missing = root_ + "/no-such-folder";
  EXPECT_FALSE(deployer_.InitRepository(missing));
  EXPECT_FALSE(fs::exists(missing));
  ASSERT_EQ(reasons_.size(), 1u);
  EXPECT_NE(reasons_[0].find(missing), std::string::npos);
  EXPECT_FALSE(deployer_.Commit());
  EXPECT_FALSE(deployer_.Push());

  GitDeployer never_started;
  std::vector<std::string> reasons;
  never_started.set_diagnostic_sink([&](const std::string& m) { reasons.push_back(m); });
  EXPECT_FALSE(never_started.Status());
  EXPECT_EQ(reasons.size(), 1u);
}

TEST_F(GitDeployerTest, AFolderWithoutItsOwnRepositoryNeverReachesOneAbove) {
  // The blog's backup repository above public/, which has none of its own
  // (as when its git init failed).
  ASSERT_TRUE(deployer_.InitRepository(root_));
  CommandResult found =
      CommandRunner::RunProgram({"git", "rev-parse", "--git-dir"}, GitDeployer::GitOptions(work_));
  EXPECT_FALSE(found.succeeded()) << found.output;
  EXPECT_TRUE(
      CommandRunner::RunProgram({"git", "rev-parse", "--git-dir"}, GitDeployer::GitOptions(root_))
          .succeeded());
}

TEST_F(GitDeployerTest, CommitHandsBackTheMessageAndPassesItAsOneArgument) {
  // Without a callback nothing is streamed, but output is still returned.
  ASSERT_TRUE(deployer_.InitRepository(work_));
  EXPECT_EQ(deployer_.RunInWorkDir({"git", "symbolic-ref", "HEAD"}).output, "refs/heads/master\n");
  std::ofstream(work_ + "/index.html") << "<p>hi</p>\n";
  std::string message;
  ASSERT_TRUE(deployer_.Commit(&message));
  EXPECT_TRUE(g_regex_match_simple("^[0-9]{10}000 TarnBlogEdit Commit$", message.c_str(),
                                   G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
      << message;
  EXPECT_EQ(LastSubject(), message + "\n");

  EXPECT_TRUE(deployer_.Commit());  // nothing to commit is fine
  EXPECT_EQ(LastSubject(), message + "\n");

  std::ofstream(work_ + "/quote.html") << "q\n";
  std::string quoted = "say \"hi\" $(id) `id`";
  ASSERT_TRUE(deployer_.Commit(&quoted));
  EXPECT_EQ(LastSubject(), quoted + "\n");
  EXPECT_TRUE(reasons_.empty());
}

}  // namespace
}  // namespace tarn
