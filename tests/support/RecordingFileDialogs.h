#pragma once
// Test stand-in for the file dialogs: records every request and answers from
// a script (default: cancelled).
#include <deque>
#include <memory>
#include <vector>

#include "platform/FileDialogService.h"

class TRecordingFileDialogService final : public IFileDialogService {
public:
  std::vector<TFileDialogRequest> Opened, Saved;
  std::deque<TFileDialogResult> Answers;
  TFileDialogResult OpenFile(const TFileDialogRequest& R) override { Opened.push_back(R); return Next(); }
  TFileDialogResult SaveFile(const TFileDialogRequest& R) override { Saved.push_back(R); return Next(); }

private:
  TFileDialogResult Next() {
    if (Answers.empty()) return {};
    TFileDialogResult r = Answers.front();
    Answers.pop_front();
    return r;
  }
};

// Installs a recording service for the lifetime of the object.
class TFileDialogRecorder {
public:
  TFileDialogRecorder() {
    auto s = std::make_unique<TRecordingFileDialogService>();
    service_ = s.get();
    previous_ = SetFileDialogService(std::move(s));
  }
  ~TFileDialogRecorder() { SetFileDialogService(std::move(previous_)); }
  TRecordingFileDialogService* operator->() { return service_; }
  void Accept(const std::string& FileName, int FilterIndex = 1) { service_->Answers.push_back({true, FileName, FilterIndex}); }
  void Cancel() { service_->Answers.push_back({}); }

private:
  TRecordingFileDialogService* service_;
  std::unique_ptr<IFileDialogService> previous_;
};
