#pragma once
// The report section of a wave (the wave settings' own section of a
// hydrostatics or loading report). The wave settings are a record of the
// model file and cannot reach the report writer, so the section is written
// here for them.
class TMavaWaveSettings;
class TTavren;
class TReportLines;

// Appends the table "Wave settings" (profile, length, crest position as a
// longitudinal coordinate, height, in the model's units) when Wave is
// active; an inactive wave adds nothing.
void ReportWaveSettings(const TMavaWaveSettings& Wave, const TTavren& Model, TReportLines& Lines);
