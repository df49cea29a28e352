// The calls through which the checker's build of the MML reader
// (zflit/mml_reader.cpp compiled with ZFLIT_OBSERVE_READER) reports each of
// its steps. They take no arguments beyond what the engine record does not
// hold: the observer reads the cursor and the reader's fields from `Engine`.
#pragma once

#include <cstdint>

namespace zflit::observe {

// A byte has been read as a command; it stands at mmlCursor - 1.
void CommandRead();
// A note letter has set currentNote; its accidental, if any, comes next.
void NoteLetterRead();
// The number after a command (or after its accidental) begins at mmlCursor.
void NumberBegins();
// The number has been read; mmlCursor stands after its last digit.
void NumberRead(uint32_t value);
// The command byte has no entry and is skipped, its number with it.
void ByteSkipped();
// A note or rest has been produced: currentNote and noteTicks are set.
void NoteProduced();
// A command that produced no note has been carried out.
void CommandDone();
// The tune ends (end of text, or a ']' with no note since the mark).
void TuneEnds();

} // namespace zflit::observe
