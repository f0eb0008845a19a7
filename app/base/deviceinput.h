#pragma once
// What the user types into the instruments' set-up dialogs, read as the
// instruments take it: '.' or ',' as the decimal mark, blanks around the
// value allowed, nothing the line could not carry.

#include <cstdint>
#include <optional>
#include <string>

// The step count of a typed depth (m) and quantisation step (cm) and the step
// byte (0.1 cm), or nothing when the texts are not such values ('.' or ','
// as the decimal mark).
struct DepthSetting {
    uint8_t stepTenths;
    uint32_t steps;
};
std::optional<DepthSetting> ParseDepthSetting(const std::string& depthText,
                                              const std::string& stepText);
// A dielectric meter number typed by the user: a whole number 0..255.
std::optional<uint8_t> ParseDielectricNumber(const std::string& text);
