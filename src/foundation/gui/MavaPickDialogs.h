#pragma once
// Two small modal dialogs built in code: tick several entries of a list, or
// choose one entry. Laid out in design pixels at 96 DPI and scaled to the
// screen.
#include <string>
#include <vector>

// Shows Items with check marks taken from Checked (one per item; missing
// entries count as unticked). True when the user pressed OK: Checked then
// holds one mark per item. On Cancel Checked is left as it was.
bool PickItemsDialog(const std::string& Caption, const std::string& Prompt, const std::vector<std::string>& Items,
                     std::vector<bool>& Checked);

// Shows Items in a drop-down list with entry Preselected selected (-1, or an
// index outside the list: the first entry). Returns the index the user chose,
// or -1 when the user cancelled.
int PickItemDialog(const std::string& Caption, const std::string& Prompt, const std::vector<std::string>& Items,
                   int Preselected);
