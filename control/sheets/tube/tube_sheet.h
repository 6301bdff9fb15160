// The tube sheet CTUBEsheet and its pages: the eyepiece list CEyepieceList,
// the tube control page CATUBEcontrol (dialog 190), the exit pages
// CATUBEsetvis (191), CATUBEsetleft (192) and CATUBEsettop (193), the list
// pages CATUBEextensions (394) and CATUBEextensions2 (201), the GYV main
// setup page CGYVsetup (264) and the GYV exit pages CGYVset1, CGYVset2,
// CGYVvet, CGYVport1 and CGYVport2.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app_common/ui/control_view.h"
#include "app_common/ui/indicators.h"
#include "app_common/ui/property_sheet_model.h"
#include "control/sheets/tube/tube_dialogs.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

class CTUBEsheet;
struct TubeExitRecord;

namespace tubeids {
// Control page.
inline constexpr qzui::ControlId kZoomSlider = 1060;
inline constexpr qzui::ControlId kZoomText = 1135;
inline constexpr qzui::ControlId kZoomGroup = 1134;
inline constexpr qzui::ControlId kPrismTabs = 1070;
inline constexpr qzui::ControlId kSplitterTabs = 1071;
inline constexpr qzui::ControlId kPrismGroup = 1132;
inline constexpr qzui::ControlId kSplitterGroup = 1133;
// Exit pages.
inline constexpr qzui::ControlId kUnused = 1143;
inline constexpr qzui::ControlId kTvExit = 1144;
inline constexpr qzui::ControlId kAdapterList = 1145;
inline constexpr qzui::ControlId kConstAdapter = 1146;
inline constexpr qzui::ControlId kVarioAdapter = 1147;
inline constexpr qzui::ControlId kChipList = 1149;
inline constexpr qzui::ControlId kVarioSpin = 1060;
inline constexpr qzui::ControlId kVarioEdit = 373;
inline constexpr qzui::ControlId kMount1x = 1291;
inline constexpr qzui::ControlId kMount4x = 1292;
inline constexpr qzui::ControlId kChipLabel = 1293;
inline constexpr qzui::ControlId kMountFrame = 1294;
// Visual exit page.
inline constexpr std::array<qzui::ControlId, 5> kVisualEyepieces{346, 1034, 343, 1036, 1037};
// GYV main setup page.
inline constexpr std::array<qzui::ControlId, 5> kGyvEyepieces{1138, 1139, 1140, 1141, 1160};
inline constexpr std::array<qzui::ControlId, 4> kTops{338, 1137, 1040, 1041};
inline constexpr qzui::ControlId kTopGroup = 1297;
inline constexpr qzui::ControlId kTopText = 1298;
// Motorised main setup page.
inline constexpr qzui::ControlId kPortTabs = 1060;
inline constexpr qzui::ControlId kSensorText = 1301;
inline constexpr qzui::ControlId kSensorGroup = 1302;
inline constexpr qzui::ControlId kSensorLabel = 1303;
inline constexpr qzui::ControlId kMotTopGroup = 1304;
// Photo-TV module page.
inline constexpr qzui::ControlId kPtmChipList = 1015;
inline constexpr std::array<qzui::ControlId, 2> kPtmAdapters{346, 1034};
inline constexpr std::array<qzui::ControlId, 2> kPtmChangers{343, 1036};
// List pages: name, values, list, create, add, delete.
inline constexpr qzui::ControlId kName = 1216;
inline constexpr qzui::ControlId kChipX = 1217;
inline constexpr qzui::ControlId kChipY = 1218;
inline constexpr qzui::ControlId kAdapterMag = 1224;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace tubeids

// Names a user types that become keys or list elements of the data files:
// refused when they hold a control character, "[", "]", "=", "," or begin
// with ";". Empty when the name is fit, else the reason.
std::string NameFault(const std::string& name);

// ---- Eyepiece list ---------------------------------------------------------------

class CEyepieceList {
 public:
  // Shows up to six choices on the buttons `ids` (kind 10: 10, 16, 25,
  // 40; otherwise 8, 10, 12.5, 16, 25, 40) and hides the rest; a null view
  // only keeps the ids.
  void Load(qzui::ControlView* view, const std::vector<qzui::ControlId>& ids, int count, int kind);
  int count() const { return shown_; }
  const std::string* GetValueText(int n) const;
  const std::string* GetKey(int n) const;
  double GetValue(int n) const;
  int FormatKey(std::string& key, int n) const;
  int FindValue(const char* text) const;
  const std::vector<qzui::ControlId>& ids() const { return ids_; }

  static std::string ValueText(double m);  // "%0.1lf"
  static std::string Label(double m);      // "10 x", "12.5 x"
  static std::string Key(double m);        // "VIS_10X", "VIS_12.5X"

 private:
  bool InRange(int n) const { return n >= 0 && n < shown_; }
  int shown_ = 0;
  std::vector<qzui::ControlId> ids_;
  std::array<std::string, 8> values_;
  std::array<std::string, 8> keys_;
};

// ---- Pages ------------------------------------------------------------------------

class TubePage : public qzui::PropertyPage {
 public:
  TubePage(std::int32_t dialog, std::int32_t helpContext) : dialog_(dialog), helpContext_(helpContext) {}
  void SetLinks(const SheetLinks& links, CTUBEsheet* sheet) {
    links_ = links;
    sheet_ = sheet;
  }
  qzui::ControlView& view() { return view_; }
  std::int32_t dialog() const { return dialog_; }

 protected:
  CMicSession* session() const { return links_.session; }
  CStandSetupData* data() const { return links_.setupData; }
  int TubeCode() const;
  int StandType() const;
  std::string Text(std::int32_t id) const;
  void UpdateInformation();
  void ShowHelp();
  void EnableAll(std::initializer_list<qzui::ControlId> ids, bool enable);
  void ShowAll(std::initializer_list<qzui::ControlId> ids, bool show);
  // Radio group value: the index of the checked button, -1 for none.
  int RadioValue(const std::vector<qzui::ControlId>& ids) const;
  void SetRadio(const std::vector<qzui::ControlId>& ids, int value);

  SheetLinks links_;
  CTUBEsheet* sheet_ = nullptr;
  qzui::ControlView view_;

 private:
  std::int32_t dialog_;
  std::int32_t helpContext_;
};

class CATUBEcontrol : public TubePage {
 public:
  CATUBEcontrol();
  void OnInitDialog() override;
  void OnSetActive() override;
  bool RefreshFromHardware();
  void SetZoom(int value);
  void OnVScroll(int code, int position);
  void OnSelchangePrismTab();
  void OnSelchangeBeamSplitterTab();

  static std::string ZoomText(int value);
  int lastZoom() const { return zoom_; }
  int lastPrism1() const { return prism1_; }
  int lastPrism2() const { return prism2_; }
  int lastSplitter() const { return splitter_; }
  int savedPrismSelection() const { return savedPrism_; }
  // The bitmap and mask of each image of the tabs (set by InitTabs).
  const std::vector<std::pair<int, int>>& images() const { return images_; }

 private:
  void InitTabs();
  bool SecondGeneration() const;
  int zoom_ = 0;
  int prism1_ = 0;
  int prism2_ = 0;
  int splitter_ = 0;
  int savedPrism_ = -1;
  bool scrolling_ = false;
  bool initialised_ = false;
  std::vector<std::pair<int, int>> images_;
};

class CATUBEsetvis : public TubePage {
 public:
  CATUBEsetvis();
  void OnInitDialog() override;
  void OnSetActive() override;
  void SelectEyepiece(int n);
  int selected() const { return selected_; }
  const CEyepieceList& eyepieces() const { return eyepieces_; }

 private:
  int selected_ = -1;
  CEyepieceList eyepieces_;
};

// The camera exits of the tubes with automatic functions: the left exit
// (dialog 192, record 2, writer kind 2) and the top exit (193, record 0,
// kind 3). The vario adapter spans 0.55 to 1.10. Leaving the page writes the
// exit only when the user changed something on it.
class CATUBEcameraExit : public TubePage {
 public:
  CATUBEcameraExit(std::int32_t dialog, int record, int writerKind);
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void SaveExit();
  int usage() const { return usage_; }
  int adapter() const { return adapter_; }

  static std::string VarioText(int v);

 private:
  void FillLists();
  void EnableTv();
  void DisableTv();
  void OnConstAdapter();
  void OnVario();
  void ChipValues(TubeExitRecord& record);
  TubeExitRecord& Record() const;
  int record_;
  int kind_;
  int usage_ = -1;
  int adapter_ = -1;
  bool userChanged_ = false;  // since the activation; leaving writes only then
};

class CATUBEsetleft : public CATUBEcameraExit {
 public:
  CATUBEsetleft() : CATUBEcameraExit(192, 2, 2) {}
};

class CATUBEsettop : public CATUBEcameraExit {
 public:
  CATUBEsettop() : CATUBEcameraExit(193, 0, 3) {}
};

// The adapter list (dialog 394) and chip list (201) pages.
class CATUBElistPage : public TubePage {
 public:
  // The longest name of an adapter or a chip.
  static constexpr std::size_t kMaxListName = 15;
  CATUBElistPage(bool chips);
  void OnSetActive() override;
  void OnCreate();
  void OnAdd();
  void OnDelete();
  void OnSelChange();
  bool createMode() const { return createMode_; }
  qzui::ControlId listId() const { return chips_ ? 367 : 1223; }
  qzui::ControlId createId() const { return chips_ ? 1219 : 1221; }
  qzui::ControlId addId() const { return chips_ ? 1220 : 1222; }
  qzui::ControlId deleteId() const { return chips_ ? 382 : 1225; }
  bool chips() const { return chips_; }

 private:
  std::vector<std::string>& Names() const;
  std::vector<qzui::ControlId> Edits() const;
  void Fill();
  void ResetInputs();
  bool AddEntry(const std::string& name, const std::string& a, const std::string& b);
  void Refuse(const std::string& reason);
  bool chips_;
  bool createMode_ = false;
};

class CATUBEextensions : public CATUBElistPage {
 public:
  CATUBEextensions() : CATUBElistPage(false) {}
};

class CATUBEextensions2 : public CATUBElistPage {
 public:
  CATUBEextensions2() : CATUBElistPage(true) {}
};

// What both GYV main setup pages share: the top change and the Information
// refresh with its rebuild flag.
class CGYVmainPage : public TubePage {
 public:
  using TubePage::TubePage;
  int topIndex() const { return top_; }
  int eyepiece() const { return eyepiece_; }
  int firstActivation = 0;

 protected:
  void InformationRefresh();
  // Top kind from the top exit's TopType; the stand setup data takes it and
  // the sheet gets its exit pages.
  void FirstActivation();
  // Changes the top; false when it stayed the same.
  bool ChangeTop(int kind);
  std::vector<qzui::ControlId> TopIds() const;
  int top_ = -1;
  int eyepiece_ = -1;
  int rebuild_ = 0;
  int topButtons_ = 4;
  CEyepieceList eyepieces_;
};

// The GYV tube's main setup page (non-motorised variants).
class CGYVsetup : public CGYVmainPage {
 public:
  CGYVsetup();
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnEyepiece(int n);
  void OnTop(int kind) { ChangeTop(kind); }
};

// The motorised GYV tube's main setup page: eyepiece, top (not on stands
// 102 and 112), the port switcher's tabs and the sensor state.
class CGYVMotSetup : public CGYVmainPage {
 public:
  CGYVMotSetup();
  void SetSessionAndSetupData(CMicSession* session, CStandSetupData* data);
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnEyepiece(int n);
  void OnTop(int kind);
  void OnSelchangePortTabs();
  bool RefreshPort();
  // Port id and prism position of each tab.
  const std::vector<std::pair<int, int>>& ports() const { return ports_; }
  static std::string PortLabel(const std::string& text);

 private:
  void ReadPort();
  std::vector<std::pair<int, int>> ports_;
  bool tableSet_ = false;
  int rebuildOnce_ = 0;
};

// The photo-TV module page: c-mount adapter, camera chip and the
// magnification changer.
class CGYVptm : public TubePage {
 public:
  CGYVptm();
  void OnSetActive() override;
  bool OnKillActive() override;
  void SetDefaults();
  int changer() const { return changer_; }
  int adapter() const { return adapter_; }

 private:
  int StoredChanger() const;
  int ChangerInForce() const;
  int chipChanged_ = 0;
  int changer_ = -1;
  int adapter_ = -1;
};

// The GYV tube's camera exit pages. The vario adapter spans 0.33 to 2.40
// through a scroll stepper; stand type 91 offers a parfocal c-mount.
// Leaving the page writes the exit only when the user changed something on
// it.
class CGYVexitPage : public TubePage {
 public:
  struct Member {
    std::int32_t dialog;
    int record;
    int writerKind;
    int topKind;  // shown as TV exit only with this top; 0: with any top
    bool firstEntries;
    bool dialog192;
  };
  explicit CGYVexitPage(const Member& member);
  ~CGYVexitPage() override;
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void WriteRecord();
  int usage() const { return usage_; }
  int adapter() const { return adapter_; }
  int mountFactor() const { return mount_; }
  const qzui::CScrollStepper* stepper() const { return stepper_.get(); }

 private:
  void FillLists();
  void DisableAll();
  void EnableForTv();
  void OnConstAdapter();
  void OnVario();
  void OnMount(int factor);
  void ShowStepper();
  std::string ChipName() const;
  void ChipSizes(double& x, double& y) const;
  std::string ReadValue(bool chip, const std::string& name, const char* key) const;
  TubeExitRecord& Record() const;
  Member member_;
  int usage_ = -1;
  int adapter_ = -1;
  int mount_ = -1;
  std::unique_ptr<qzui::CScrollStepper> stepper_;
  bool userChanged_ = false;  // since the activation; leaving writes only then
};

class CGYVset1 : public CGYVexitPage {
 public:
  CGYVset1() : CGYVexitPage({193, 0, 2, 2, true, false}) {}
};
class CGYVset2 : public CGYVexitPage {
 public:
  CGYVset2() : CGYVexitPage({192, 2, 3, 2, true, true}) {}
};
class CGYVvet : public CGYVexitPage {
 public:
  CGYVvet() : CGYVexitPage({265, 0, 2, 1, false, false}) {}
};
class CGYVport1 : public CGYVexitPage {
 public:
  CGYVport1() : CGYVexitPage({193, 3, 4, 0, false, false}) {}
};
class CGYVport2 : public CGYVexitPage {
 public:
  CGYVport2() : CGYVexitPage({192, 4, 5, 0, false, true}) {}
};

// ---- Sheet ---------------------------------------------------------------------------

class CTUBEsheet : public TubeSheetHooks {
 public:
  CTUBEsheet();
  ~CTUBEsheet() override;

  void InitSheet() override;
  void ShowExpertPages(bool show) override;
  void RemoveExitPages(int kind) override;
  bool RefreshFromHardware() override;
  void AddExitPages(int kind);

  CATUBEcontrol& controlPage() { return control_; }
  CATUBEsetvis& visualPage() { return visual_; }
  CATUBEsettop& topPage() { return top_; }
  CATUBEsetleft& leftPage() { return left_; }
  CATUBEextensions& adapterPage() { return adapters_; }
  CATUBEextensions2& chipPage() { return chips_; }
  CGYVsetup& gyvSetupPage() { return gyvSetup_; }
  CGYVvet& vetPage() { return vet_; }
  CGYVset1& set1Page() { return set1_; }
  CGYVset2& set2Page() { return set2_; }
  CGYVport1& port1Page() { return port1_; }
  CGYVport2& port2Page() { return port2_; }
  CGYVptm& ptmPage() { return ptm_; }
  CGYVMotSetup* motSetupPage() const { return motSetup_.get(); }
  int hardwareMode() const { return hardwareMode_; }
  bool pagesReady() const { return pagesReady_; }

 protected:
  // The window side adds each page with the widget that shows it.
  virtual void AddSheetPage(TubePage* page, const std::string& caption);

 private:
  void Add(TubePage& page, const std::string& caption);
  std::string Text(std::int32_t id) const;

  CATUBEcontrol control_;
  CATUBEsetvis visual_;
  CATUBEsettop top_;
  CATUBEsetleft left_;
  CATUBEextensions adapters_;
  CATUBEextensions2 chips_;
  CGYVsetup gyvSetup_;
  CGYVvet vet_;
  CGYVset1 set1_;
  CGYVset2 set2_;
  CGYVport1 port1_;
  CGYVport2 port2_;
  CGYVptm ptm_;
  std::unique_ptr<CGYVMotSetup> motSetup_;
  int hardwareMode_ = 0;
  bool pagesReady_ = false;
};

}  // namespace pelvoran
