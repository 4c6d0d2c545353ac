#pragma once
// The viewport-window layout that follows the model's sections in the model
// file: a 32-bit count N, then N window records, each the window's place
// (written by its hull panel: state and bounds as fractions of the
// container) followed by its viewport's settings record.
//
// The records stand in the order the main window writes them: the windows
// at container positions 1 .. N-1 first, the active window (position 0)
// last. Reading puts every record back at the position it was written from,
// so the active window stays the active one and a reopened model saves the
// same bytes.
//
// This unit reads and checks the whole record before any window changes:
// the main window applies it only when it is sound.
#include <cstdint>
#include <vector>

#include "drawing/MavaHullPanelLogic.h"
#include "drawing/MavaViewportSettings.h"

class TMavaFileBuffer;

// More viewport windows than anyone works with; a larger count is damage
// (each window holds an OpenGL context).
constexpr std::int32_t MaxLayoutWindows = 32;

struct TMavaWindowLayoutRecord {
  THullPanelStoredPlace Place;
  TMavaViewportSettings Settings;
};

// The smallest number of bytes one window record takes at the buffer's
// version and precision.
std::int64_t MinimumWindowRecordSize(const TMavaFileBuffer& Buffer);

// Reads the count and every record. A negative count, one above
// MaxLayoutWindows, one the rest of the buffer cannot hold, or a record cut
// short is a read failure (Buffer.ReadError, the buffer's message): the
// result is then false and Records empty.
bool ReadWindowLayout(TMavaFileBuffer& Buffer, std::vector<TMavaWindowLayoutRecord>& Records);
void WriteWindowLayout(TMavaFileBuffer& Buffer, const std::vector<TMavaWindowLayoutRecord>& Records);

// The container position of the window that record Index (0-based) of
// Count records belongs to: records 0 .. Count-2 are positions 1 .. Count-1,
// the last record is position 0.
int WindowLayoutPosition(int Index, int Count);
