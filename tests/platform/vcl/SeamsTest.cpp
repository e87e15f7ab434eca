/*
 * Tests that clipboard access and the opening of addresses go through functions a program can
 * replace, and that the desktop's own handling applies otherwise. Installing a replacement returns
 * the previous one. Each test that installs one puts the old one back before it ends, because the
 * setting is shared by the process and the lambdas refer to the test's local variables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Clipbrd.h"
#include "vcl/Graphics.h"
#include "vcl/Shell.h"

TEST(Clipboard, TextGoesThroughTheReplaceableBackend) {
    std::string store;
    TClipboardBackend previous = Clipboard()->SetBackend({[&] { return store; }, [&](const std::string& T) { store = T; }});
    Clipboard()->SetAsText("copied text");
    EXPECT_EQ(store, "copied text");
    EXPECT_EQ(Clipboard()->AsText(), "copied text");
    Clipboard()->Clear();
    EXPECT_FALSE(Clipboard()->HasText());
    Clipboard()->SetBackend(previous);
}

TEST(Clipboard, DesktopClipboardKeepsTextInTheProcess) {
    Clipboard()->SetAsText("offscreen");
    EXPECT_EQ(Clipboard()->AsText(), "offscreen");
}

TEST(Clipboard, ImagesGoThroughTheBackendAndTheDesktopKeepsThemAsPng) {
    // The size of 7 by 5 and the red fill are what the test looks for after the image has made its
    // way through the clipboard.
    TBitmap picture(7, 5);
    picture.Canvas()->Brush()->SetColor(clRed);
    picture.Canvas()->FillRect(Rect(0, 0, 7, 5));
    TBytesStream png;
    picture.SaveToStream(&png);

    TBytes kept;
    std::string text;
    // The second pair of functions handles images; the text-only backend further down leaves that
    // pair out.
    TClipboardBackend previous = Clipboard()->SetBackend({[&] { return text; }, [&](const std::string& T) { text = T; },
                                                          [&] { return kept; }, [&](const TBytes& B) { kept = B; }});
    Clipboard()->SetAsImage(png.Bytes());
    EXPECT_EQ(kept, png.Bytes());
    EXPECT_TRUE(Clipboard()->HasImage());
    Clipboard()->SetBackend(previous);

    // A text-only backend leaves images on the desktop's clipboard, which hands them back as PNG.
    previous = Clipboard()->SetBackend({[&] { return text; }, [&](const std::string& T) { text = T; }});
    Clipboard()->SetAsImage(png.Bytes());
    TBitmap back;
    TBytesStream stream(Clipboard()->AsImage());
    back.LoadFromStream(&stream);
    EXPECT_EQ(back.Width(), 7);
    EXPECT_EQ(back.Pixel(3, 2), clRed);
    Clipboard()->SetAsImage(TBytes{1, 2, 3});  // not an image: clears it
    EXPECT_FALSE(Clipboard()->HasImage());
    Clipboard()->SetBackend(previous);
}

TEST(Shell, OpenGoesThroughTheReplaceableHandler) {
    std::vector<std::string> opened;
    TShellOpenHandler previous = SetShellOpenHandler([&](const std::string& T) {
        opened.push_back(T);
        return true;
    });
    EXPECT_TRUE(ShellOpen("https://example.org/sentro/inspectors/object-plus.html"));
    // An empty target is refused before the handler is called, which is why the list below holds a
    // single entry.
    EXPECT_FALSE(ShellOpen(""));
    SetShellOpenHandler(previous);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/sentro/inspectors/object-plus.html"});
}

// Installs no handler, so it relies on the desktop's own one being in place.
TEST(Shell, DesktopHandlerRefusesWhatIsNeitherAnAddressNorAnExistingPath) {
    for (const char* target : {"rm -rf /tmp/x", "javascript:alert(1)", "/no/such/folder/anywhere", "calc.exe"})
        EXPECT_FALSE(ShellOpen(target)) << target;
}
