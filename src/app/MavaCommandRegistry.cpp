/*
 * Holds the commands in the order they were added and guards the calls into their callbacks: an
 * exception in State or Execute goes to OnException and comes back as a disabled state or false.
 * Execute looks the command up, asks its state afresh and runs it only when enabled. The free
 * functions at the end keep no state; they turn facts about model and selection into enabled
 * flags, and recent files into menu text.
 */
#include "app/MavaCommandRegistry.h"

#include <QLocale>

#include <stdexcept>

#include "model/MavaFileClaims.h"
#include "platform/Translate.h"

TMavaCommand& TMavaCommandRegistry::Add(TMavaCommand Command) {
  if (Find(Command.Id)) throw std::logic_error("Command registered twice: " + Command.Id);
  // Each command has its own heap object, so references from Add and pointers from Find stay valid
  // while the vector grows.
  FCommands.push_back(std::make_unique<TMavaCommand>(std::move(Command)));
  return *FCommands.back();
}

TMavaCommand& TMavaCommandRegistry::Add(std::string Id, std::string Caption, std::string Menu,
                                        std::function<void()> Execute) {
  TMavaCommand C;
  C.Id = std::move(Id);
  C.Caption = std::move(Caption);
  C.Menu = std::move(Menu);
  C.Execute = std::move(Execute);
  return Add(std::move(C));
}

TMavaCommand* TMavaCommandRegistry::Find(const std::string& Id) {
  for (auto& C : FCommands)
    if (C->Id == Id) return C.get();
  return nullptr;
}

std::vector<std::string> TMavaCommandRegistry::Menus() const {
  std::vector<std::string> Result;
  for (const auto& C : FCommands) {
    // A command without a menu counts as known, so an empty caption never enters the list.
    bool Known = C->Menu.empty();
    for (const std::string& M : Result) Known = Known || M == C->Menu;
    if (!Known) Result.push_back(C->Menu);
  }
  return Result;
}

TMavaCommandState TMavaCommandRegistry::StateOf(const TMavaCommand& Command) const {
  if (!Command.State) return {};
  try {
    return Command.State();
  } catch (const std::exception& E) {
    if (OnException) OnException(&E, "State of " + Command.Id);
  } catch (...) {
    if (OnException) OnException(nullptr, "State of " + Command.Id);
  }
  // A State that threw leaves the command visible but disabled, so Execute refuses it as well.
  return {false, false, true};
}

bool TMavaCommandRegistry::Execute(const std::string& Id) {
  TMavaCommand* C = Find(Id);
  if (!C || !C->Execute || !StateOf(*C).Enabled) return false;
  try {
    C->Execute();
    return true;
  } catch (const std::exception& E) {
    if (OnException) OnException(&E, Id);
  } catch (...) {
    if (OnException) OnException(nullptr, Id);
  }
  return false;
}

TMavaFileCommandStates FileCommandStates(const TMavaFileCommandInput& In) {
  TMavaFileCommandStates S;
  S.SaveAs = In.HasControlPoints || In.Modified || In.HasFileName;
  S.Save = S.SaveAs && !In.ReadOnly;
  return S;
}

TMavaSelectionCommandStates SelectionCommandStates(const TMavaSelectionCommandInput& In) {
  TMavaSelectionCommandStates S;
  S.DeselectAll = In.SelectedItems > 0 || In.ActivePoint;
  S.CopyFaces = In.SelectedFaces > 0;
  S.DeleteEmptyLayers = In.EmptyLayers > 0 && In.Layers > 1;
  return S;
}

std::string RecentFileCaption(int Index, const std::string& FileName, bool ClaimActive,
                              const std::string& Claimant) {
  // Index counts from 0: 0 gives "&1 ", 8 gives "&9 ", 9 gives "10 " without an accelerator.
  std::string Caption = Index < 9 ? "&" + std::to_string(Index + 1) + " " : std::to_string(Index + 1) + " ";
  // A "&" in a file name would become an accelerator: double it.
  for (const char c : FileName) Caption += c == '&' ? std::string("&&") : std::string(1, c);
  if (ClaimActive) {
    const std::string Who = Claimant.empty() ? Translate("another user") : Claimant;
    Caption += " " + FillIn(Translate("(in use by %s)"), {Who});
  }
  return Caption;
}

std::string RecentFileDateText(const QDateTime& Stamp, const QDateTime& Now) {
  const QLocale Locale;
  // Counts calendar days, not spans of 24 hours: 23:50 seen at 00:10 is already Yesterday. A stamp
  // from a later day gives a negative count and gets the long date.
  const qint64 Days = Stamp.date().daysTo(Now.date());
  const QString Time = Locale.toString(Stamp.time(), QLocale::ShortFormat);
  if (Days == 0) return Translate("Today") + " " + Time.toStdString();
  if (Days == 1) return Translate("Yesterday") + " " + Time.toStdString();
  return Locale.toString(Stamp.date(), QLocale::LongFormat).toStdString();
}
