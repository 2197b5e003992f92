/*
 * Checks how geocoding replies become labelled places, which address a search asks for and which
 * failures reach the caller. Nothing goes over the network: a fake HTTP client holds answers
 * registered by full address and records the requests. The addresses therefore also pin how a
 * query is trimmed and encoded.
 */
#include "app/providers/weather/place_search.h"

#include <gtest/gtest.h>

#include "app/http/fake_http.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

std::string search_testdata(const std::string& name) {
  return read_test_file(std::filesystem::path(PIVRA_SOURCE_DIR) / "app/providers/weather/testdata" / name);
}

// With the encoded query between them, these two form the address search_places builds; a change
// of its format has to be repeated here.
const std::string kSearch = "https://geo.test/v1/search?name=";
const std::string kSearchTail = "&count=6&language=en&format=json";

TEST(PlaceSearch, LabelsPlacesWithoutEmptyOrRepeatedParts) {
  EXPECT_EQ(read_places(search_testdata("geocoding-paris.json")),
            (std::vector<PlaceResult>{{"Paris, Île-de-France, France", 48.85341, 2.3488},
                                      {"Paris, Texas, United States", 33.66094, -95.55551},
                                      {"Singapore", 1.28967, 103.85007},
                                      {"Lyon, France", 45.74846, 4.84671},
                                      {"Nowhere", 0, -0.5}}));
  EXPECT_EQ(write_place_results({{"Lyon, France", 45.74846, 4.0}}),
            R"([{"label":"Lyon, France","latitude":45.74846,"longitude":4.0}])");
}

TEST(PlaceSearch, UnreadableOrEmptyRepliesGiveNoPlaces) {
  // In turn: no list, a hit without coordinates, an empty list, no JSON at all, and text after the
  // object. They all end as an empty vector, so a caller cannot tell them apart.
  for (const char* body : {R"({"generationtime_ms":0.5})", R"({"results":[{"name":"No coordinates"}]})",
                           R"({"results":[]})", "<html>", R"({"results":[]} x)"}) {
    EXPECT_TRUE(read_places(body).empty()) << body;
  }
}

TEST(PlaceSearch, AsksTheServiceWithTheTrimmedQuery) {
  FakeHttp http;
  http.answer(kSearch + "New%20York" + kSearchTail,
              {200, R"({"results":[{"name":"New York","latitude":40.71,"longitude":-74.0,"admin1":"New York",)"
                    R"("country":"United States"}]})"});
  WeatherService service{http.maker(), "https://forecast.test", "https://geo.test"};

  // The ideographic space U+3000 and the line break are trimmed like ordinary blanks, while the
  // blank inside the name stays and is sent as "%20".
  auto places = search_places(service, " \u3000New York\n");
  ASSERT_TRUE(places) << places.error();
  EXPECT_EQ(*places, (std::vector<PlaceResult>{{"New York, United States", 40.71, -74.0}}));
  ASSERT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(http.requests()[0].time_limit, std::chrono::milliseconds(15000));

  // "ü" is two bytes in UTF-8, C3 and BC, and each is encoded by itself.
  http.answer(kSearch + "M%C3%BCnchen" + kSearchTail, {200, R"({"results":[]})"});
  ASSERT_TRUE(search_places(service, "München"));
  EXPECT_EQ(http.requests().back().url, kSearch + "M%C3%BCnchen" + kSearchTail);

  // One character between blanks: nothing asked.
  for (const char* query : {"  a  ", "", " ü "}) {
    auto none = search_places(service, query);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }
  // Still the two requests made above, so none of the short queries reached the client.
  EXPECT_EQ(http.requests().size(), 2u);
}

TEST(PlaceSearch, FailsOnlyWhenTheRequestFails) {
  FakeHttp http;
  WeatherService service{http.maker(), "https://forecast.test", "https://geo.test"};
  http.answer(kSearch + "Paris" + kSearchTail, {500, "oops"});
  // The third field marks a failed transfer, so the status 200 beside it does not help; the caller
  // gets the same sentence as for status 500.
  http.answer(kSearch + "Rome" + kSearchTail, {200, "", "Connection refused"});
  http.answer(kSearch + "Oslo" + kSearchTail, {200, "not json"});
  EXPECT_EQ(search_places(service, "Paris").error(), "Couldn't reach the weather service.");
  EXPECT_EQ(search_places(service, "Rome").error(), "Couldn't reach the weather service.");
  EXPECT_TRUE(search_places(service, "Oslo")->empty());

  // From here on no client can be made, so even the answer registered for Paris is not reached,
  // and the text of that failure is passed on unchanged.
  http.fail_to_make("TLS is unavailable: No such file or directory");
  EXPECT_EQ(search_places(service, "Paris").error(), "TLS is unavailable: No such file or directory");
}

} // namespace
} // namespace pivra
