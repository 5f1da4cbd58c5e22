#pragma once
// The console dialog: the user picks one of the filter products, manages that product's
// stored presets with the preset manager (in the folder its programs and plug-ins use, read
// and written against its own parameter table) and runs the filter with the selected preset,
// silently ("Run Preset") or with the filter's window ("Open Filter"), by playing the
// filter's event through the host. Messages are captioned "Qorvane Plugin Console".
// Host thread only; the dialog lives for one "Do It".

#include <cstdint>
#include <memory>

#include "app/shell/CPresetManagerDialog.h"
#include "console/CConsoleApplication.h"
#include "foundation/CValue.h"

class CFilterDropDown;

namespace qv::console {

class CQorvaneConsoleDlg : public CPresetManagerDialog {
public:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 565;

    CQorvaneConsoleDlg();
    ~CQorvaneConsoleDlg() override;

    void CreateControls() override;
    void OnWindowCreated() override;
    // The drop-down chose another product.
    void OnValuesChanged(int32_t level, bool secondary, bool immediate) override;
    // Rename and Notes need a selected preset of a product, Delete a selected or a checked
    // one, Export a checked one, the run buttons a selected preset.
    void UpdateButtons() override;

    // Loads the chosen product's preferences and presets (asking first whether to keep a
    // preset folder chosen for the product before).
    void SelectConsoleProduct();
    // Plays the selected product's filter with the selected preset's file; with the filter's
    // window when showDialog. A cancel in the window is no failure.
    void RunPresetClicked(bool showDialog);

    int32_t GetProductIndex() const { return product.GetValue(product.currentLevel); }
    CFilterDropDown* GetProductDropDown() const { return dropDown; }
    CPushButton* GetRunButton() const { return runButton; }
    CPushButton* GetOpenButton() const { return openButton; }
    const char* GetEventId() const { return eventId; }

protected:
    std::u16string GetMessageCaption() override;

private:
    CValue product;
    CFilterDropDown* dropDown = nullptr;
    CPushButton* runButton = nullptr;
    CPushButton* openButton = nullptr;
    const char* eventId = nullptr;  // none until a product is selected
    std::unique_ptr<CConsoleApplication> presetApplication;
};

// Runs the dialog modally, captioned "Qorvane Plugin Console", where windows can be shown.
void RunConsoleDialog();

}  // namespace qv::console
