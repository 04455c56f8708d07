// The world-map area entries of the world-map terrain test module, the cells their doubles read
// and the log tags they write, shared by the module and its host. Numbered apart from the
// terrain's entries and tags; the log is the module's one log.
#pragma once

namespace worldmap_area_test {

using word = unsigned;

enum Entry : word {
  kFirstAreaEntry = 200,
  kSelectArea = kFirstAreaEntry,  // index: the area's file set copied as the main routine does
  kBuildPaletteFades,             // source, destination, steps; the colour's address at kArgs
  kReadAreaFiles,
  kReadAreaSoundBank,
  kReadAreaSoundFiles,
  kReadPartyModels,
  kReplaceMusic,  // source, file
  kUnpackAreaData,
  kUnpackSceneAreaData,
  kTexAnimCreate,
  kTexAnim2Create,
  kTexAnimFree,
  kTexAnim2Free,
  kSectionBytes,  // section: the bytes it holds
};

// Cells of the module's world.
constexpr word kNextSeq = 0x80000F60;    // the handle the sequence double gives
constexpr word kFileSizes = 0x80081000;  // s32[1024]: each file's aligned size, by file

enum Tag : word {
  kReadFileList = 100,  // list, next
  kReadFile,            // file, destination, next, flags
  kStopAllSeqs,
  kReleaseSeq,  // seq
  kCreateSeq,   // data
  kPlaySeq,     // seq, level
};

}  // namespace worldmap_area_test
