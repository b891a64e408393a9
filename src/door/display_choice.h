// Which display file the caller sees: the record number with ".RIP" for a
// RIP terminal, else ".ANS" for ANSI, else no extension, falling back to
// the number with ".BBS".
#pragma once

#include <string_view>

#include "door/drop_file.h"
#include "door/io/files.h"
#include "door/text.h"

namespace doorman {

class RunObserver;

// The display file's name as stored, or empty text when neither name is
// found in `displayDir` (which ends in "\"). An observer is told each name
// looked for and what was found.
Text chooseDisplayFile(Files& files, std::string_view displayDir,
                       const DropFileInfo& drop,
                       RunObserver* observer = nullptr);

}  // namespace doorman
