// Builds a movie from a readable description: the text authors keep in a book's source, which
// the build turns into the book's SWF files. One statement a line; "#" starts a comment line.
//
//   stage WIDTH HEIGHT [FPS]         first statement: the stage in pixels (frame rate 12)
//   background RRGGBB
//   rect RRGGBB X Y WIDTH HEIGHT     a filled rectangle in the current frame
//   button RRGGBB X Y WIDTH HEIGHT   a clickable rectangle; the actions up to "end" run on a click
//   actions                          the current frame's actions, up to "end"
//   frame                            ends the current frame
//
// Actions, one a line:
//   geturl ADDRESS                   the rest of the line, spaces included
//   geturl-stack                     the address on top of the stack
//   loadvariables ADDRESS            into the movie's root
//   push TEXT | getvariable | stringadd | stop | play | goto FRAME (0 = the first)
//   if NAME [= TEXT]                 NAME holds a true value (or exactly TEXT); "else" and "end"
#pragma once

#include <string>
#include <string_view>

namespace lumiread {

struct SwfDescriptionResult {
  bool ok = false;
  std::string movie;    // the SWF file when ok
  std::string message;  // otherwise "line N: what is wrong"
};

SwfDescriptionResult BuildSwfFromDescription(std::string_view description);

}  // namespace lumiread
