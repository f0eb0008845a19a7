#pragma once
// Instruments as the device search sees them: each profile answers one way
// of identifying an instrument (the reply to 'V', the '5' stream, the short
// command dialogues, the depth instruments' wake-up, the infrared reader, the
// Modbus identification registers) and nothing else.
//
// Profiles, by name:
//   id-vyr id-fel-nm-as id-donk-3 id-fel-nm-ad id-goz id-donk-5 id-donk-5.2
//   id-pel-32 id-pel-32m id-fel-orp1 id-keb4 id-tevo-42 id-hox id-lof-i2
//                               answer 'V' with their identification text
//   id-fel-a                    answers '5' with 24 bytes
//   id-fel-orp1-5               answers '5' with 69 bytes
//   id-keb3-150                 0x18 -> 2 bytes, 0x16 -> 9 bytes
//   id-lof-i2-t                 't' -> 7 bytes
//   id-keb3, id-lof-i           0x01 -> 2 (КЕБ3) or 1 (ЛОФ-И) bytes, 0x07 and 0x06 -> 2 bytes
//   id-bih                      answers the wake-up "dept" with '"', then 'V' with "DEPTH2…"
//   id-privyazchik              answers the second wake-up only
//   id-ir-reader                'U' -> 7 bytes
//   id-veron, id-lof3-s         Modbus, identification at 0x1015, at 460800 baud only
//   id-veron-stray              id-veron on a line that answers the first 'V' with a
//                               stray 0x00
//   id-lof3-t, id-keb6, id-keb7 Modbus, the same at 1500000 baud only

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devsim/model.h"

namespace devsim {

// The device number the Modbus profiles keep in register 0x0001.
inline constexpr uint16_t kIdentificationDeviceNumber = 40961;

// The Modbus-generation tools. Each keeps its identification text in the 16
// registers from 0x1015 (zeros after the text); the live and memory models
// of a tool answer the search with it too.
enum class ModbusTool { Veron, Lof3S, Lof3T, Keb6, Keb7 };
void DefineIdentification(Model& model, ModbusTool tool);

// n bytes of a recognisable pattern, for the answers only whose length
// identifies.
std::vector<uint8_t> Filler(size_t n);

// Adds the profiles to a registry under construction.
void AddIdentificationModels(std::map<std::string, ModelFactory, std::less<>>& registry);

}  // namespace devsim
