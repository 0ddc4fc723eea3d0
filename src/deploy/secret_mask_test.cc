#include "deploy/secret_mask.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(SecretMask, HidesSecretsAndLeavesTheRest) {
  const struct {
    const char* text;
    const char* shown;
  } kCases[] = {
      {"https://ann:hunter2@host/blog.git", "https://ann:***@host/blog.git"},
      {"rclone --sftp-pass s3cr3t x", "rclone --sftp-pass *** x"},
      {"--s3-secret-access-key=AbC/123 --s3-region eu",
       "--s3-secret-access-key=*** --s3-region eu"},
      {":s3,access_key_id=AKIA1,secret_access_key=xyz:bucket/blog",
       ":s3,access_key_id=***,secret_access_key=***:bucket/blog"},
      {"token: \"abc def\" left", "token: *** left"},
      {"Password=abc", "Password=***"},
      // Nothing secret: paths, hosts, counts and ordinary words stay.
      {"ann@host:/var/www/blog/", "ann@host:/var/www/blog/"},
      {"ssh -p 2222 -i /home/ann/.ssh/id_ed25519", "ssh -p 2222 -i /home/ann/.ssh/id_ed25519"},
      {"2 passes: 14 files", "2 passes: 14 files"},
      {"<f+++++++++ css/main.css", "<f+++++++++ css/main.css"},
  };
  for (const auto& c : kCases) EXPECT_EQ(SecretMask::Apply(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace tarn
