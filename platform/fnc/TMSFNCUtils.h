// The pack's utilities: DPI scaling of forms, the open and save file dialogs (behind a seam that
// tests replace), the user's temporary folder, opening web addresses and folders through the shell
// seam, and images kept among the application's resources by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rtl/Streams.h"

class TControl;
class TCustomForm;
class TTMSFNCBitmap;

// What a file dialog is asked to show. Filter pairs read "description|pattern[;pattern]" and are
// joined by "|": "JSON files (*.json)|*.JSON".
struct TTMSFNCFileDialogRequest {
    bool Save = false;
    std::string InitialFolder;
    std::string FileName;  // proposed name, without folder
    std::string Filter;
    bool PromptOverwrite = false;  // save: ask before replacing an existing file
    bool MustExist = false;        // open: only an existing file can be chosen
};

// Shows a file dialog: returns whether the user confirmed, and the chosen path in APath.
using TTMSFNCFileDialogHandler = std::function<bool(const TTMSFNCFileDialogRequest& ARequest, std::string& APath)>;
// Completion of a file dialog: called once, with the chosen path (or the proposed one when the
// dialog was cancelled) and whether the user confirmed.
using TTMSFNCFileDialogCallback = std::function<void(const std::string& AFile, bool AResult)>;

class TTMSFNCUtils {
public:
    // -- DPI
    // Pixels per inch of the display that shows the control's form, relative to 96 (1.0 at 96 PPI,
    // 1.5 at 144); without a control, of the primary display.
    static double GetDPIScale(const TControl* AControl = nullptr);
    // Whether that scale is above 1 (the form is drawn for a high-density display).
    static bool IsHighDPIScale(const TControl* AControl = nullptr);
    // Scales the form and its controls from the density it is laid out for to that of the display
    // it is on; calling it again on the same display changes nothing.
    static void ScaleForCurrentDPI(TCustomForm* AForm);
    static void ScaleForDPI(TCustomForm* AForm, int APixelsPerInch);

    // -- Files
    // A modal save dialog in AFileName's folder (or the user's documents folder when it names none),
    // proposing its file part, asking before an existing file is replaced. A chosen name without
    // extension gets AFileName's extension (or the filter's first one). ACallback is always called.
    static void SaveFile(const std::string& AFileName, const std::string& AFilter, const TTMSFNCFileDialogCallback& ACallback);
    // A modal open dialog in AInitialFolder; only an existing file counts as a confirmed choice.
    static void SelectFile(const std::string& AInitialFolder, const std::string& AFilter, const TTMSFNCFileDialogCallback& ACallback);
    // Replaces the dialog (an empty handler restores the desktop's); returns the one in place.
    static TTMSFNCFileDialogHandler SetFileDialogHandler(TTMSFNCFileDialogHandler AHandler);
    // The filter in the toolkit's form: "JSON files (*.json *.JSON)" entries (exposed for tests).
    static std::vector<std::string> FilterToNameFilters(const std::string& AFilter);

    // -- Folders and the shell
    // The user's temporary folder in its long form (links resolved), ending with a separator.
    static std::string GetTempPath();
    // Opens a web address in the default browser, or a file or folder with the desktop's handler,
    // through the shell seam; false when nothing was opened.
    static bool OpenURL(const std::string& AURL);
    static bool OpenFile(const std::string& AFileName);

    // -- Application resources
    // Named binary resources of the program (images for buttons, mostly). Names compare without
    // case. Looked up first among the registered ones, then in the toolkit's resource system
    // (":/name", ":/name.png").
    static void RegisterResource(const std::string& AName, TBytes AData);
    static void UnregisterResource(const std::string& AName);
    static bool FindResource(const std::string& AName, TBytes& AData);
    // Loads the named resource into ABitmap; false (bitmap untouched) when the program has none.
    static bool LoadBitmapFromResource(const std::string& AName, TTMSFNCBitmap* ABitmap);
};
