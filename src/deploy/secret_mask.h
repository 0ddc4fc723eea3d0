// SecretMask: hides the secrets a deploy target's address or a deploy
// tool's output may hold before the text reaches the console, standard
// output or a log. Every line a deploy target prints goes through it.
//
// Masked are the user part of an address with "://" (as
// GitDeployer::WithoutPassword does: "https://ann:***@host/"), the value of
// an option whose name says it holds a secret ("--sftp-pass VALUE",
// "--s3-secret-access-key=VALUE") and of a key of that kind in an rclone
// connection string or a tool's message (":s3,secret_access_key=VALUE:",
// "token: VALUE"). The names looked for are password, pass, token, secret
// and the keys' names (access key, account key, api key). Paths and host
// names stay as they are.
//
// Thread safety: a pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace tarn {

class SecretMask {
 public:
  // text with every secret described above replaced by "***".
  static std::string Apply(std::string_view text);
};

}  // namespace tarn
