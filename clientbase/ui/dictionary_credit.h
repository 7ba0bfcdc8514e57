#pragma once
// What every program's about box says of the built-in system dictionary: the
// sources its data comes from and the file beside it that holds their
// licences (data/sysdict/CMakeLists.txt writes it). Japanese in every
// interface language, as the about boxes are.

namespace mv::client {

inline constexpr char kDictionaryLicencesFile[] = "Merovance E to J Dictionary licences.txt";

inline constexpr char kDictionaryCredit[] =
    "辞書データ: EDICT・compdic (EDRDG)、FreeDict、WordNet。"
    "各ライセンスは辞書と同じフォルダの「Merovance E to J Dictionary licences.txt」にあります。";

}  // namespace mv::client
