// The seven main views as the frame shows them until each view's own class
// (CView_Agenda, CView_Today ...) takes its place in the application: each has
// its identity, its day range and soft keys, loads on its load thread and
// paints its name and the dates it would show on its paint thread.
#pragma once

#include <string>
#include <vector>

#include "views/View.h"

class CFrameView : public CView {
 public:
  bool Activate(WindowId parent) override;
  void OnItemChanged(int kindCode, std::uint32_t itemId, std::uint32_t change) override;
  void OnRangeChanged(int firstDay, int lastDay) override;
  void OnEventsChanged() override;
  void OnTasksChanged() override;
  void OnDateChanged(double date) override;
  void OnOptionsChanged(int flag) override;
  void Reload() override;
  void Redraw() override;
  void UpdateTitle() override;
  bool Paint(plat::gdi::Dc& dc) override;
  void LoadData() override;

  // What the last load prepared (the name, then one line per shown date).
  std::vector<std::u16string> Lines();

 protected:
  explicit CFrameView(const ViewIdentity& identity);
  void RequestLoadWhenVisible();

 private:
  std::vector<std::u16string> lines_;  // guarded by DataLock()
};

class CFrameView_Agenda : public CFrameView {
 public:
  CFrameView_Agenda();
  int GetFirstDay() override;
  int GetLastDay() override;
};
