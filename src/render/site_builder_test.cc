#include "render/site_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "data/text_file.h"
#include "script/script_host.h"
#include "support/fake_script_host.h"
#include "support/memory_output_tree.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

class SiteBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put("config/base.json",
        "{\r\n  \"system\": {\"title\": \"My Blog\", \"theme\": \"t\", \"url\": "
        "\"https://x.org\",\r\n"
        "    \"head\": \"mine\", \"articleCount\": \"7\", \"note\": \"two\\nlines\"}\r\n}\r\n");
    Put("themes/t/index.mtpl", "{-volist name=\"posts\" key=\"p\"}{$p.url}{-volist/}");
    Put("themes/t/timeline.mtpl", "{-volist name=\"timeline\" key=\"g\"}{$g.date}{-volist/}");
    Put("themes/t/post.mtpl", "[{$post.title}|{$post.url}|{$post.content}|{$assetsPath}]");
    Put("_posts/Hello.MD", "hi");
    Put("_posts/a b.md", "ab");
  }

  void Put(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
    ASSERT_TRUE(WriteTextFile(root_ + "/" + relative, text));
  }
  std::string Read(const std::string& relative) {
    std::string text;
    ReadTextFile(root_ + "/" + relative, &text);
    return text;
  }
  SiteBuilder Make(ScriptHost* host) {
    return SiteBuilder(root_, host, [this](const std::string& m) { messages_.push_back(m); });
  }
  // The files a build writes into a tree in memory; a test failure when
  // it does not build.
  std::map<std::string, std::string> BuildInMemory(ScriptHost* host) {
    MemoryOutputTree memory;
    SiteBuilder builder = Make(host);
    builder.set_output_tree(&memory);
    EXPECT_TRUE(builder.LoadConfig());
    EXPECT_TRUE(builder.Build()) << Messages();
    return memory.files();
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& m : messages_) all += m + "\n";
    return all;
  }

  TempDir temp_{"site"};
  std::string root_ = temp_.str();
  std::vector<std::string> messages_;
};

TEST_F(SiteBuilderTest, LoadConfigKeepsTheTextAndSetsTheProgramsKeys) {
  SiteBuilder builder = Make(nullptr);
  EXPECT_TRUE(builder.LoadConfig());
  const JsonDocument& data = builder.site_data();
  EXPECT_EQ(data.GetText("system.title"), "My Blog");
  EXPECT_EQ(data.GetText("system.note"), "two\r\nlines");
  EXPECT_EQ(data.GetText("system.articleCount"), "2");
  EXPECT_EQ(data.GetText("system.head"),
            "<meta name=\"generator\" content=\"TarnBlogEditor\">\r\n"
            "<meta name=\"author\" content=\"MORVEN Tarn\" />");
  EXPECT_EQ(builder.config().url_prefix(), ".");
  EXPECT_EQ(builder.config().theme_dir(), root_ + "/themes/t");
  // The settings as written, without what the program adds.
  EXPECT_EQ(builder.config().Setting("system.articleCount"), "7");
}

TEST_F(SiteBuilderTest, AbsoluteUrlNeedsExactlyOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"[base]\nAbsoluteUrl=1\n", "https://x.org"},
      {"[base]\nAbsoluteUrl=true\n", "."},
      {"[base]\nAbsoluteUrl=\" 1\"\n", "."},
      {"", "."},
  };
  for (const auto& [ini, prefix] : cases) {
    Put("config/conf.ini", ini);
    SiteBuilder builder = Make(nullptr);
    builder.LoadConfig();
    EXPECT_EQ(builder.config().url_prefix(), prefix) << ini;
  }
  // With AbsoluteUrl=1 and no system.url, links start with "/articles/".
  Put("config/conf.ini", "[base]\nAbsoluteUrl=1\n");
  Put("config/base.json", "{\"system\":{\"theme\":\"t\"}}");
  FakeScriptHost host;
  SiteBuilder builder = Make(&host);
  builder.LoadConfig();
  EXPECT_TRUE(builder.Build()) << Messages();
  EXPECT_EQ(builder.site_data().GetText("posts[0].url"), "/articles/Hello.html");
}

TEST_F(SiteBuilderTest, BrokenConfigurationIsReported) {
  Put("config/base.json", "{\n  \"system\": {\"title\": \"x\" \"y\"}\n}");
  SiteBuilder builder = Make(nullptr);
  EXPECT_FALSE(builder.LoadConfig());
  EXPECT_NE(Messages().find("config/base.json:2:"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("JSON error -6"), std::string::npos) << Messages();
  EXPECT_EQ(builder.site_data().GetText("system.title"), "");
  EXPECT_EQ(builder.site_data().GetText("system.articleCount"), "2");
  EXPECT_FALSE(builder.Build());
  EXPECT_NE(Messages().find("the site's settings did not load; nothing was written"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(root_ + "/public"));

  Put("config/base.json", "\xEF\xBB\xBF[1,2]");
  EXPECT_FALSE(builder.LoadConfig());
  EXPECT_NE(Messages().find("not a JSON object"), std::string::npos);

  fs::remove(root_ + "/config/base.json");
  EXPECT_FALSE(builder.LoadConfig());
  Put("config/base.json", "\xEF\xBB\xBF{\"a\":1}");
  EXPECT_TRUE(builder.LoadConfig());
  EXPECT_EQ(builder.site_data().GetText("a"), "1");
}

// database.json is the site data as the build's templates see it, less the
// settings that may hold credentials; afterwards the site data also holds
// assetsPath, theme and the last article, and the next build's index
// carries them, as a first build's does not.
TEST_F(SiteBuilderTest, PostIndexIsTheSiteDataWithoutPrivateSettings) {
  Put("config/base.json",
      "{\"system\":{\"title\":\"My Blog\",\"deployUrl\":\"https://u:token@x.org/r.git\","
      "\"theme\":\"t\"}}");
  FakeScriptHost host;
  SiteBuilder builder = Make(&host);
  ASSERT_TRUE(builder.LoadConfig());
  ASSERT_TRUE(builder.Build()) << Messages();
  JsonDocument index;
  ASSERT_TRUE(index.Parse(Read("public/database.json")));
  std::vector<std::string> keys;
  index.GetKeys("", &keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"system", "create_time", "generation_tool", "posts",
                                            "timeline"}));
  EXPECT_EQ(index.GetText("posts[0].title"), "Hello");
  EXPECT_EQ(index.GetText("posts[1].url"), "./articles/a%20b.html");
  EXPECT_FALSE(index.Exists("system.deployUrl"));
  index.GetKeys("system", &keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "theme", "articleCount", "head"}));

  const JsonDocument& data = builder.site_data();
  data.GetKeys("system", &keys);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"title", "deployUrl", "theme", "articleCount", "head"}));
  data.GetKeys("", &keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"system", "create_time", "generation_tool", "posts",
                                            "timeline", "assetsPath", "theme", "post"}));
  EXPECT_EQ(data.GetText("post.title"), "a b");
  EXPECT_EQ(builder.config().Setting("system.deployUrl"), "https://u:token@x.org/r.git");

  ASSERT_TRUE(builder.Build()) << Messages();
  ASSERT_TRUE(index.Parse(Read("public/database.json")));
  EXPECT_EQ(index.GetText("post.title"), "a b");
  EXPECT_EQ(index.GetText("assetsPath"), "./assets");
}

// system.deploy (the publish targets) may name secrets as deployUrl may:
// no generated file holds it.
TEST_F(SiteBuilderTest, DeployTargetsStayOutOfTheGeneratedSite) {
  Put("config/base.json",
      "{\"system\":{\"title\":\"My Blog\",\"theme\":\"t\",\"deploy\":[{\"type\":\"rclone\","
      "\"remote\":\":s3,secret_access_key=SECRET1:b/blog\"}]}}");
  FakeScriptHost host;
  SiteBuilder builder = Make(&host);
  ASSERT_TRUE(builder.LoadConfig());
  ASSERT_TRUE(builder.Build()) << Messages();
  for (const auto& file : fs::recursive_directory_iterator(root_ + "/public"))
    if (file.is_regular_file()) {
      EXPECT_EQ(Read(fs::relative(file.path(), root_).string()).find("SECRET1"), std::string::npos)
          << file.path();
    }
  EXPECT_TRUE(builder.site_data().Exists("system.deploy"));
}

TEST_F(SiteBuilderTest, ConverterFailuresFailTheBuild) {
  FakeScriptHost host;
  host.functions["markToHtml"] = [](const std::vector<std::string>& a, std::string* r,
                                    std::string* e) {
    if (a.at(0) == "hi") {
      *e = "boom at line 3";
      return false;
    }
    *r = a.at(0);
    return true;
  };
  SiteBuilder builder = Make(&host);
  builder.LoadConfig();
  EXPECT_FALSE(builder.Build());
  EXPECT_NE(Messages().find("Hello.MD: markToHtml failed: boom at line 3"), std::string::npos)
      << Messages();
  EXPECT_FALSE(fs::exists(root_ + "/public/articles/Hello.html"));
  EXPECT_EQ(Read("public/articles/a b.html"), "[a b|./articles/a%20b.html|ab|./assets]");
  // The site data keeps the last post rendered.
  EXPECT_EQ(builder.site_data().GetText("post.title"), "a b");

  // A build started from inside a page call (the desktop program keeps its
  // window alive meanwhile) is turned away instead of pulling the posts from
  // under the running one.
  bool nested = true;
  host.functions["markToHtml"] = [&](const std::vector<std::string>& a, std::string* r,
                                     std::string*) {
    nested = builder.Build();
    *r = a.at(0);
    return true;
  };
  EXPECT_TRUE(builder.Build()) << Messages();
  EXPECT_FALSE(nested);
  EXPECT_NE(Messages().find("a build is already running"), std::string::npos);

  host.functions.erase("markToHtml");
  messages_.clear();
  EXPECT_FALSE(builder.Build());
  EXPECT_NE(Messages().find("fake page defines no markToHtml"), std::string::npos) << Messages();

  SiteBuilder headless = Make(nullptr);
  headless.LoadConfig();
  EXPECT_FALSE(headless.Build());
}

TEST_F(SiteBuilderTest, ScriptRenderHandsTemplateAndDataToThePage) {
  FakeScriptHost host;
  SiteBuilder builder = Make(&host);
  builder.LoadConfig();
  Put("template/index copy.html", "<p>{{title}}</p>");
  std::string page = builder.ScriptRender(root_ + "/template/index copy.html");
  EXPECT_EQ(page, "<p>{{title}}</p>|" + builder.site_data().ToText());
  host.functions.erase("TplRender");
  EXPECT_EQ(builder.ScriptRender(root_ + "/template/index copy.html"), "");
  EXPECT_NE(Messages().find("fake page: TplRender failed"), std::string::npos);
  EXPECT_EQ(builder.ScriptRender(root_ + "/template/missing.html"), "");
}

// The manager page may go without the posts' text (the refresh after a
// build): every other member is there, in its place, and the site data is
// whole again afterwards.
TEST_F(SiteBuilderTest, ScriptRenderCanLeaveOutThePostsText) {
  FakeScriptHost host;
  SiteBuilder builder = Make(&host);
  Put("_posts/One.md", "---\ntitle: One\ndate: 2020-01-02\n---\nThe *first* text.");
  Put("_posts/Two.md", "---\ntitle: Two\ndate: 2020-02-03\n---\nThe second text.");
  Put("template/index copy.html", "<p>{{title}}</p>");
  builder.LoadConfig();
  ASSERT_TRUE(builder.Build()) << Messages();
  const std::string whole = builder.site_data().ToText();
  ASSERT_NE(whole.find("The second text."), std::string::npos);

  std::string page =
      builder.ScriptRender(root_ + "/template/index copy.html", SiteBuilder::PostText::kWithout);
  JsonDocument expected = builder.site_data();
  int removed = 0;
  for (int i = 0, n = expected.GetCount("posts"); i < n; ++i)
    removed += expected.RemoveMember("posts[" + std::to_string(i) + "]", "content");
  for (int m = 0, months = expected.GetCount("timeline"); m < months; ++m) {
    std::string month = "timeline[" + std::to_string(m) + "].posts";
    for (int i = 0, n = expected.GetCount(month); i < n; ++i)
      removed += expected.RemoveMember(month + "[" + std::to_string(i) + "]", "content");
  }
  EXPECT_EQ(removed, 2 * expected.GetCount("posts"));
  EXPECT_EQ(page, "<p>{{title}}</p>|" + expected.ToText());
  EXPECT_EQ(builder.site_data().ToText(), whole);
}

// The build writes through its output tree alone: into a folder in memory
// it writes exactly the files and bytes it writes to public/ on disk.
TEST_F(SiteBuilderTest, BuildsTheSameSiteIntoAnyTree) {
  // One time for both builds: the pages that carry the build's time must
  // not differ because a second went by between them.
  ScopedEnvironment now("TARN_NOW", "2026-05-01T08:00:00+08:00");
  Put("themes/t/_conf.json", "{\"paginate\": 1, \"search\": true}");
  Put("themes/t/assets/css/site.css", "body{}");
  Put("themes/t/tag.mtpl", "{$tag.name}");
  Put("_posts/Hello.MD", "---\ntags: [x, y]\naliases: [/old/hello/]\n---\nhi");
  Put("static/CNAME", "blog.example");
  FakeScriptHost host;
  SiteBuilder disk = Make(&host);
  ASSERT_TRUE(disk.LoadConfig());
  ASSERT_TRUE(disk.Build()) << Messages();

  std::map<std::string, std::string> files = BuildInMemory(&host);
  std::size_t on_disk = 0;
  for (auto it = fs::recursive_directory_iterator(root_ + "/public");
       it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    ++on_disk;
    std::string relative = it->path().lexically_relative(root_ + "/public").generic_string();
    EXPECT_EQ(files[relative], Read("public/" + relative)) << relative;
  }
  EXPECT_EQ(files.size(), on_disk);
  for (const char* made : {"tags/x/index.html", "page/2/index.html", "old/hello/index.html",
                           "CNAME", "assets/css/site.css", "search.js", "sitemap.xml"})
    EXPECT_EQ(files.count(made), 1u) << made;
}

// A post's list record goes onto each page that lists it (index pages,
// tag and category pages) in turn: every page shows it whole, in order,
// whichever pages came before.
TEST_F(SiteBuilderTest, EveryListPageShowsItsPostsWhole) {
  Put("themes/t/_conf.json", "{\"paginate\": 2}");
  const std::string list = "{-volist name=\"posts\" key=\"p\"}[{$p.title}|{$p.url}]{-volist/}";
  Put("themes/t/index.mtpl", list);
  Put("themes/t/tag.mtpl",
      "{$tag.name}:{-volist name=\"tag.posts\" key=\"p\"}[{$p.title}|{$p.url}]{-volist/}");
  Put("themes/t/category.mtpl",
      "{$category.name}:{-volist name=\"category.posts\" key=\"p\"}[{$p.title}]{-volist/}");
  Put("_posts/Hello.MD", "---\ndate: 2026-01-03\ntags: [x, y, X]\ncategories: [c]\n---\nhi");
  Put("_posts/a b.md", "---\ndate: 2026-01-02\ntags: [y]\ncategories: [c]\n---\nab");
  Put("_posts/c.md", "---\ndate: 2026-01-01\ntags: [x]\n---\nc");
  FakeScriptHost host;
  std::map<std::string, std::string> files = BuildInMemory(&host);
  // Each item of a list ends its line.
  const std::string hello = "[Hello|../../articles/Hello.html]\r\n";
  const std::string ab = "[a b|../../articles/a%20b.html]\r\n";
  const std::string c = "[c|../../articles/c.html]\r\n";
  EXPECT_EQ(files["index.html"],
            "[Hello|./articles/Hello.html]\r\n[a b|./articles/a%20b.html]\r\n");
  EXPECT_EQ(files["page/2/index.html"], c);
  EXPECT_EQ(files["tags/x/index.html"], "x:" + hello + c);
  EXPECT_EQ(files["tags/y/index.html"], "y:" + hello + ab);
  EXPECT_EQ(files["categories/c/index.html"], "c:[Hello]\r\n[a b]\r\n");
}

// A symbolic link in public/ is the blogger's: nothing is written or
// removed through it, even when no post is left to write there.
TEST_F(SiteBuilderTest, NothingIsRemovedThroughALinkedArticlesFolder) {
  TempDir elsewhere{"elsewhere"};
  std::string kept = elsewhere.Write("page.html", "not the blog's");
  fs::create_directories(root_ + "/public");
  fs::create_directory_symlink(elsewhere.path(), root_ + "/public/articles");
  fs::remove(root_ + "/_posts/Hello.MD");
  fs::remove(root_ + "/_posts/a b.md");
  Put("themes/t/index.mtpl", "home");
  Put("themes/t/timeline.mtpl", "months");
  FakeScriptHost host;
  SiteBuilder builder = Make(&host);
  ASSERT_TRUE(builder.LoadConfig());
  EXPECT_FALSE(builder.Build());
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_NE(Messages().find("public/articles: is a symbolic link"), std::string::npos)
      << Messages();
}

}  // namespace
}  // namespace tarn
