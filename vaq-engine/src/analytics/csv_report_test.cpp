/*
 * Compares the exporter's complete output with literal text, so a change in column order, quoting
 * or line ends fails. One test covers empty input, the other a list mixing the forms a row can
 * take.
 */
#include "vaq-engine/analytics/csv_report.h"

#include <gtest/gtest.h>

#include <vector>

#include "vaq-engine/subset/testing/faces.h"

namespace lumvex::analytics {
namespace {

using vaq_engine::testkit::face;

TEST(CsvReport, HeaderAloneForNoFaces) {
  EXPECT_EQ(export_csv_report({}), "Family,Style,Weight,Variable,License\n");
}

TEST(CsvReport, OneRowPerFaceInOrderWithQuotingAndLicenceForms) {
  models::Font inter = face("/f/Inter-Bold.ttf", 0, "Inter", "Bold");
  inter.weight = 700;

  // Style and weight are not set here; the expected "Regular" and 400 are defaults.
  models::Font variable = face("/f/Roboto.ttf", 0, "Roboto Flex");
  variable.is_variable = true;
  variable.axes = {{"wght", "Weight", 100, 400, 1000}};
  variable.license = "SIL Open Font License, Version 1.1";

  models::Font quoted = face("/f/q.otf", 0, R"(The "Best" Sans)", "Bold \"Wide\"");
  quoted.weight = 900;
  // Quotes that are already doubled are doubled again, to four, and both kinds of line break pass
  // through unchanged.
  quoted.license = "Say \"\"hi\"\",\nthen\r\nleave";

  models::Font empty_licence = face("/f/e.ttf", 0, "E", "Thin");
  empty_licence.weight = 100;
  empty_licence.license = "";

  // inter stands in the list twice because repeated faces must not be merged.
  const std::vector<models::Font> faces{inter, variable, quoted, empty_licence, inter};
  EXPECT_EQ(export_csv_report(faces),
            "Family,Style,Weight,Variable,License\n"
            "\"Inter\",\"Bold\",700,false,\"Unspecified\"\n"
            "\"Roboto Flex\",\"Regular\",400,true,\"SIL Open Font License, Version 1.1\"\n"
            "\"The \"\"Best\"\" Sans\",\"Bold \"\"Wide\"\"\",900,false,\"Say \"\"\"\"hi\"\"\"\",\nthen\r\nleave\"\n"
            "\"E\",\"Thin\",100,false,\"\"\n"
            "\"Inter\",\"Bold\",700,false,\"Unspecified\"\n");
}

}  // namespace
}  // namespace lumvex::analytics
