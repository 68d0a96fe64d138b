/*
 * Runs GoogleFontsClient against a local test server and a temporary data folder, and checks which
 * source answers and what the cache file holds afterwards. Tests set up the copy's text and age,
 * choose the server's reply, call the client, and then look at the answer, the file and often the
 * number of requests. A new client is built for each call, so what one call leaves for the next is
 * in the folder. Freshness is also tested alone with a fixed clock, where the exact one-day limit
 * can be checked.
 */
#include "lumvex-core/google_fonts/client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "lumvex-core/google_fonts/testing/test_server.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::google_fonts {
namespace {

using namespace std::chrono_literals;
using lumvex::testkit::read_file;
using lumvex::testkit::set_mtime_from_now;
using lumvex::testkit::TempDir;
using lumvex::testkit::write_file;
using testkit::Reply;
using testkit::TestServer;

// Names go in without escaping, so they must not hold quotes or backslashes. No popularity is
// written, so the parsed entries keep the order given here.
std::string catalog_of(std::initializer_list<std::string_view> families) {
  std::string doc = "{\"familyMetadataList\":[";
  bool first = true;
  for (std::string_view f : families) {
    if (!first) doc += ',';
    first = false;
    doc += "{\"family\":\"" + std::string(f) + "\"}";
  }
  return doc + "]}";
}

std::vector<std::string> names(const std::vector<GoogleFontEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.family);
  return out;
}

TEST(CacheIsFresh, BelowOneDayAndNotInTheFuture) {
  // A fixed time makes the limit exact, which the real clock in the other tests cannot do.
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  struct Case {
    std::optional<std::chrono::system_clock::duration> age;
    bool fresh;
  };
  // Fresh means strictly less than 86,400 seconds: one microsecond short of it passes and the full
  // day does not. An age of minus one second is a file dated after now, and the empty age stands
  // for an unknown time.
  const Case cases[] = {
      {std::chrono::seconds(0), true},
      {std::chrono::seconds(86'399), true},
      {std::chrono::seconds(86'400) - std::chrono::nanoseconds(1000), true},
      {std::chrono::seconds(86'400), false},
      {std::chrono::seconds(200'000), false},
      {-std::chrono::seconds(1), false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::optional<std::chrono::system_clock::time_point> modified;
    if (c.age) modified = now - *c.age;
    EXPECT_EQ(cache_is_fresh(modified, now), c.fresh)
        << (c.age ? std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(*c.age).count()) : "none");
  }
}

class ClientTest : public ::testing::Test {
 protected:
  // Reads the same folder and server as earlier clients of the test, so a second call sees what
  // the first one stored.
  GoogleFontsClient client(std::chrono::milliseconds timeout = 10s) const {
    return GoogleFontsClient(dir / "data", server.settings(timeout));
  }
  // A client whose service refuses connections.
  GoogleFontsClient offline() const {
    ServiceSettings s = server.settings();
    s.base_url = "https://127.0.0.1:" + std::to_string(testkit::closed_port());
    return GoogleFontsClient(dir / "data", s);
  }
  void put_cache(std::string_view text, long long age_seconds) {
    std::filesystem::create_directories(dir / "data");
    write_file(cache(), text);
    // Must follow the write, which sets the time to the present. The sign is turned, so an age of
    // 200,000 dates the file that far back and a negative age dates it in the future.
    set_mtime_from_now(cache(), -age_seconds);
  }
  std::filesystem::path cache() const { return dir / "data" / "google-fonts-metadata.json"; }
  // Counts the requests since the test began, so tests with several calls compare against an
  // earlier count or a running total.
  std::size_t fetches() const { return server.requests().size(); }

  TempDir dir;
  TestServer server;
};

TEST_F(ClientTest, FirstFetchCreatesTheFolderAndStoresTheBodyAsReceived) {
  // The white space and guard in front must survive into the file, as the cache keeps the raw body
  // and strips it on reading.
  const std::string body = " \n)]}'\n" + catalog_of({"Roboto", "Inter"});
  server.on("/metadata/fonts", Reply::of(body).gzipped());

  auto first = client().catalog(false);
  ASSERT_TRUE(first.has_value()) << first.error().display();
  EXPECT_EQ(first->source, CatalogSource::Service);
  EXPECT_FALSE(first->is_stale);
  EXPECT_EQ(names(first->entries), (std::vector<std::string>{"Roboto", "Inter"}));
  // The reply was compressed, so equality shows that the decoded text is stored, guard included.
  EXPECT_EQ(read_file(cache()), body);
  // Nothing but the cache file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"), std::filesystem::directory_iterator()), 1);
  // The first of the running counts: one request now, still one after the cached answer, two after
  // the forced one.
  ASSERT_EQ(fetches(), 1u);
  EXPECT_TRUE(server.requests()[0].params.empty());

  // A fresh copy answers without a request; force_refresh fetches.
  auto second = client().catalog(false);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->source, CatalogSource::FreshCache);
  EXPECT_EQ(second->entries, first->entries);
  EXPECT_EQ(fetches(), 1u);
  auto forced = client().catalog(true);
  ASSERT_TRUE(forced.has_value());
  EXPECT_EQ(forced->source, CatalogSource::Service);
  EXPECT_EQ(fetches(), 2u);

  auto cached = client().cached_catalog();
  ASSERT_TRUE(cached.has_value());
  EXPECT_FALSE(cached->stale);
  EXPECT_EQ(cached->entries, first->entries);
}

// The copy is used whether fresh or stale, and is_stale follows its age alone, not the fact that
// the request failed.
TEST_F(ClientTest, FailedExchangeFallsBackToAnyCopyThatParsesAndSaysWhetherItIsStale) {
  server.on("/metadata/fonts", Reply::of("down", 503));
  struct Case {
    const char* name;
    std::optional<std::string> cache_text;
    long long age;
    bool force;
    std::string expect;  // "stale:<families>", "fresh:<families>" or the error display
  };
  // The forced row has a copy 10 seconds old: force skips it before the request, and after the 503
  // it answers as not stale. The "{" copy is fresh but does not parse, before the request or after
  // it, so the network error comes back. The copy dated an hour ahead counts as stale.
  const std::vector<Case> cases = {
      {"no copy", std::nullopt, 0, false, "Network error: http status: 503"},
      {"stale copy", catalog_of({"Old"}), 200'000, false, "stale:Old"},
      {"fresh copy, forced", catalog_of({"New"}), 10, true, "fresh:New"},
      {"fresh copy that does not parse", std::string("{"), 10, false, "Network error: http status: 503"},
      {"copy dated in the future", catalog_of({"Later"}), -3600, false, "stale:Later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the copy of the previous row, which would otherwise answer in rows that set none.
    std::filesystem::remove(cache());
    if (c.cache_text) put_cache(*c.cache_text, c.age);
    const std::size_t before = fetches();
    auto got = client().catalog(c.force);
    // Exactly one request per row: a 503 is not tried again, and none of these copies avoids the
    // request.
    EXPECT_EQ(fetches(), before + 1);
    std::string shown;
    if (!got) {
      shown = got.error().display();
    } else {
      EXPECT_EQ(got->source, CatalogSource::CacheAfterFailure);
      shown = (got->is_stale ? "stale:" : "fresh:") + got->entries.at(0).family;
    }
    EXPECT_EQ(shown, c.expect);
    if (c.cache_text) {
      // A failed exchange must not touch the file, not even a copy that does not parse.
      EXPECT_EQ(read_file(cache()), *c.cache_text);
    }
  }
  // A refused connection is a failed exchange too.
  put_cache(catalog_of({"Kept"}), 10);
  // No HTTP answer arrives at all here, yet the result is the same as for the 503: the copy if
  // there is one, else a network error.
  auto refused = offline().catalog(true);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(names(refused->entries), std::vector<std::string>{"Kept"});
  std::filesystem::remove(cache());
  auto nothing = offline().catalog(true);
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(nothing.error().display(), "Network error: connection failed");
}

TEST_F(ClientTest, FetchedTextThatIsNoCatalogueFailsAndLeavesTheCache) {
  const std::string good = catalog_of({"Good"});
  // The age of 200,000 seconds forces a request without force_refresh and leaves a copy that would
  // parse, so the error below shows that the copy is not used in its place.
  put_cache(good, 200'000);
  // The first text is not JSON and the second is JSON without the required family name. Both
  // arrive intact, so they are parse errors and not failed exchanges.
  for (const std::string& bad : {std::string("<html>"), std::string("{\"familyMetadataList\":[{}]}")}) {
    server.on("/metadata/fonts", Reply::of(bad));
    auto got = client().catalog(false);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), CoreError::Kind::Serialization) << got.error().display();
    EXPECT_EQ(read_file(cache()), good);
  }
  // Invalid UTF-8 is a failed exchange, so the copy answers.
  server.on("/metadata/fonts", Reply::of(std::string("{\"familyMetadataList\":[]}\xff")));
  auto fallback = client().catalog(false);
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(names(fallback->entries), std::vector<std::string>{"Good"});
  EXPECT_TRUE(fallback->is_stale);
}

TEST_F(ClientTest, FreshCopyThatDoesNotParseIsReplacedByAFetch) {
  // Ten seconds old, so freshness alone would accept it and only the failed parse leads to the
  // request.
  put_cache("garbage", 10);
  EXPECT_FALSE(client().cached_catalog().has_value());
  server.on("/metadata/fonts", Reply::of(catalog_of({"Fetched"})));
  auto got = client().catalog(false);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->source, CatalogSource::Service);
  EXPECT_EQ(read_file(cache()), catalog_of({"Fetched"}));
}

TEST_F(ClientTest, CachedCatalogNeverFetchesAndRejectsUnreadableCopies) {
  server.on("/metadata/fonts", Reply::of(catalog_of({"Net"})));
  EXPECT_FALSE(client().cached_catalog().has_value());  // no file

  // By the time it is read the file is at least 86,400 seconds old, which already counts as stale.
  put_cache(catalog_of({"A"}), 86'400);
  auto day_old = client().cached_catalog();
  ASSERT_TRUE(day_old.has_value());
  EXPECT_TRUE(day_old->stale);
  // The 100 seconds below the limit leave room for the test's own running time.
  set_mtime_from_now(cache(), -86'300);
  EXPECT_FALSE(client().cached_catalog()->stale);
  set_mtime_from_now(cache(), 600);
  EXPECT_TRUE(client().cached_catalog()->stale);
  // A copy dated in the future makes catalog fetch.
  auto fetched = client().catalog(false);
  // This is the one request of the whole test, and it overwrites the copy with the service's
  // catalogue.
  ASSERT_TRUE(fetched.has_value());
  EXPECT_EQ(fetched->source, CatalogSource::Service);

  // The JSON structure is sound and the one bad byte sits inside the name, so the UTF-8 check on
  // the file is what refuses it.
  put_cache(std::string("{\"familyMetadataList\":[{\"family\":\"\xff\"}]}"), 10);
  EXPECT_FALSE(client().cached_catalog().has_value());

  // A copy past the catalogue's body limit is not read at all.
  std::string huge = catalog_of({"Huge"});
  // Blanks after the value are valid JSON, so size alone decides: 67,108,865 bytes are refused and
  // 67,108,864 are accepted below.
  huge.resize(kCatalogBodyLimit + 1, ' ');
  put_cache(huge, 10);
  EXPECT_FALSE(client().cached_catalog().has_value());
  huge.resize(kCatalogBodyLimit);
  put_cache(huge, 10);
  EXPECT_TRUE(client().cached_catalog().has_value());

  std::filesystem::remove(cache());
  // A directory can be opened for reading, so the check for a regular file is what matters here.
  std::filesystem::create_directory(cache());
  EXPECT_FALSE(client().cached_catalog().has_value());
  // Counts over the whole test: the cached_catalog calls added nothing to the one fetch above.
  EXPECT_EQ(fetches(), 1u);

  // A pipe under the file's name is no copy, and reading it does not wait for a writer.
  std::filesystem::remove(cache());
  // Opening a pipe for reading normally blocks until a writer appears, so without the non-blocking
  // open this test would hang.
  ASSERT_EQ(::mkfifo(cache().c_str(), 0600), 0);
  EXPECT_FALSE(client().cached_catalog().has_value());
  EXPECT_FALSE(client().read_cache().has_value());
}

TEST_F(ClientTest, DataFolderThatCannotBeWrittenStillAnswersEveryCall) {
  // With a plain file in the folder's place, neither the folder nor the temporary file can be
  // created.
  write_file(dir / "data", "a file where the folder should be");
  server.on("/metadata/fonts", Reply::of(catalog_of({"X"})));
  for (int i = 1; i <= 2; ++i) {
    auto got = client().catalog(false);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->source, CatalogSource::Service);
    // Nothing could be stored, so the second call has to ask the service again.
    EXPECT_EQ(fetches(), static_cast<std::size_t>(i));
  }
}

TEST_F(ClientTest, ConcurrentFetchesLeaveOneCompleteBody) {
  // Two large, different bodies; whichever write lands last, the file is one of them whole.
  std::string a = catalog_of({"A"});
  std::string b = catalog_of({"B"});
  // Both are padded to 3,145,728 bytes with different white space. They stay valid and equally
  // long, so a file mixed from two writes would still differ from both.
  a.resize(3 << 20, ' ');
  b.resize(3 << 20, '\n');
  std::atomic<int> n{0};
  // The counter switches between the bodies: the values 0 to 3 give b, a, b, a in the order the
  // handler takes them.
  server.on("/metadata/fonts", [&](const testkit::SeenRequest&) { return Reply::of(n++ % 2 ? a : b); });
  std::vector<std::thread> threads;
  // Forced, so that no thread is answered by a copy another one has just stored.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { EXPECT_TRUE(client().catalog(true).has_value()); });
  for (auto& t : threads) t.join();
  const std::string stored = read_file(cache());
  EXPECT_TRUE(stored == a || stored == b);
  // Each writer's temporary file must have been renamed away, leaving the cache file alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"), std::filesystem::directory_iterator()), 1);
}

TEST_F(ClientTest, SlowServiceTimesOut) {
  // The reply comes after 400 ms and the client waits 100 ms. There is no copy to fall back on, so
  // the timeout itself is returned.
  server.on("/metadata/fonts", Reply::of(catalog_of({"Late"})).after(400ms));
  auto got = client(100ms).catalog(false);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().display(), "Network error: timeout: global");
}

}  // namespace
}  // namespace lumvex::google_fonts
