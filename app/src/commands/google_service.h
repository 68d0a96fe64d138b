#pragma once

// Where the test programs (the end-to-end program and the page rig's bridge
// server, never the shipped one) find the Google Fonts web service. The real
// service is the default; the tests start them pointed at a local HTTPS
// server with its own certificate authority through two environment
// variables. Certificate and host verification stay on either way: the test
// server is trusted by naming its CA file, never by switching checks off.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lumvex-core/google_fonts/http.h"

namespace lumvex::commands {

// The service address for tests ("https://127.0.0.1:<port>").
inline constexpr std::string_view kTestGoogleFontsUrlVar = "LUMVEX_TEST_GOOGLE_FONTS_URL";
// The PEM file of the certificate authority that signed that server.
inline constexpr std::string_view kTestGoogleFontsCaVar = "LUMVEX_TEST_GOOGLE_FONTS_CA";

// Looks a variable up; nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
[[nodiscard]] std::optional<std::string> process_env(std::string_view name);

// The setting the program runs with: the defaults of ServiceSettings, with
// the base address taken from kTestGoogleFontsUrlVar (trailing "/" dropped)
// and the CA file from kTestGoogleFontsCaVar when both are set and not
// empty (an extra trusted CA is only ever for the test server). Start-up
// calls it once and hands the result to AppState.
[[nodiscard]] google_fonts::ServiceSettings google_fonts_service_from_env(const EnvLookup& env = process_env);

}  // namespace lumvex::commands
