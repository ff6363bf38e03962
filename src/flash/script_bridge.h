// The page a movie believes it sits in: the scripting entries of the browser function table and two
// scriptable objects, window.location and top.location. Movies intern names, ask for the page's
// location and evaluate small scripts; each gets an answer that keeps it content, and nothing runs.
#pragma once

#include <string>

#include "flash/npapi_types.h"

namespace lumiread {

// Fills slots 22 to 40 of the browser function table.
void FillScriptingSlots(NPNetscapeFuncs& table);

// The answer to every "javascript:" request of an instance: the address of its NPP record in
// upper-case hexadecimal followed by "__flashplugin_unique__", which the movie runtime takes as the
// name of its own element.
std::string JavascriptAnswer(NPP npp);

}  // namespace lumiread
