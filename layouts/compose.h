// What a key typed after a dead key gives, the same in every layout: one
// record per base key, the results for the five accents in the order of their
// dead-key index (grave, acute, circumflex, tilde, diaeresis), lower case when
// Shift and Caps Lock agree and upper case when they differ. 0x00FF marks a
// pair that does not compose. The space bar gives the accent itself.
#pragma once

#include <array>

#include "layouts/tables.h"
#include "platform/virtual_keys.h"

namespace kbd {

// clang-format off
inline constexpr std::array<ComposeEntry, kComposeRecordCount> kDeadKeyComposeTable = {{
//   base        grave   acute   circ    tilde   diaeresis
    {VK_SPACE,  {0x0060, 0x00B4, 0x005E, 0x007E, 0x00A8},   // ` ´ ^ ~ ¨
                {0x0060, 0x00B4, 0x005E, 0x007E, 0x00A8}},  // ` ´ ^ ~ ¨
    {'A',       {0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4},   // à á â ã ä
                {0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4}},  // À Á Â Ã Ä
    {'E',       {0x00E8, 0x00E9, 0x00EA, 0x00FF, 0x00EB},   // è é ê - ë
                {0x00C8, 0x00C9, 0x00CA, 0x00FF, 0x00CB}},  // È É Ê - Ë
    {'I',       {0x00EC, 0x00ED, 0x00EE, 0x00FF, 0x00EF},   // ì í î - ï
                {0x00CC, 0x00CD, 0x00CE, 0x00FF, 0x00CF}},  // Ì Í Î - Ï
    {'N',       {0x00FF, 0x00FF, 0x00FF, 0x00F1, 0x00FF},   // - - - ñ -
                {0x00FF, 0x00FF, 0x00FF, 0x00D1, 0x00FF}},  // - - - Ñ -
    {'O',       {0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6},   // ò ó ô õ ö
                {0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6}},  // Ò Ó Ô Õ Ö
    {'U',       {0x00F9, 0x00FA, 0x00FB, 0x00FF, 0x00FC},   // ù ú û - ü
                {0x00D9, 0x00DA, 0x00DB, 0x00FF, 0x00DC}},  // Ù Ú Û - Ü
    {'Y',       {0x00FF, 0x00FD, 0x00FF, 0x00FF, 0x00FF},   // - ý - - -
                {0x00FF, 0x00DD, 0x00FF, 0x00FF, 0x0178}},  // - Ý - - Ÿ
}};
// clang-format on

}  // namespace kbd
