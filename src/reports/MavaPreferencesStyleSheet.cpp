// The report style sheet's part of the preferences: the preferences own the
// sheet, the reports know what it is. Defined here so that the model's
// headers include nothing of the rooms above them.
#include "model/MavaPreferences.h"
#include "reports/MavaHTMLStyle.h"

void TMavaPreferences::TStyleSheetDeleter::operator()(TMavaHTMLStyleSheet* Sheet) const { delete Sheet; }

void TMavaPreferences::ResetStyleSheet() {
  if (!HTMLStyleSheet) HTMLStyleSheet.reset(new TMavaHTMLStyleSheet());
  HTMLStyleSheet->LoadBuiltIn({});
}

// Section 35 of the file: the sheet's record, then the relative font sizes
// the record has no room for.
void TMavaPreferences::SaveStyleSheet(TMavaFileBuffer& B) const {
  HTMLStyleSheet->SaveBinary(B);
  HTMLStyleSheet->SaveRelativeSizes(B);
}

// The style sheet ends the file. Files written before the sheet was stored
// hold an empty built-in record (or nothing): they keep the built-in sheet
// of that name. A damaged record never costs the rest of the preferences.
void TMavaPreferences::ReadStyleSheet(TMavaFileBuffer& B) {
  if (B.Position() >= B.Size()) return;
  const bool show = B.ShowReadError;
  B.ShowReadError = false;
  TMavaHTMLStyleSheet sheet("-");
  if (sheet.LoadBinary(B)) {
    if (sheet.BuiltIn && sheet.Count() == 0) {
      HTMLStyleSheet->LoadBuiltIn(sheet.Name);
      // A name that is no built-in sheet gives the Default one.
      if (HTMLStyleSheet->Count() == 0) HTMLStyleSheet->LoadBuiltIn({});
    } else {
      sheet.LoadRelativeSizes(B);
      sheet.Sort();
      HTMLStyleSheet->Assign(sheet);
    }
  }
  B.ReadError = false;
  B.ShowReadError = show;
}

