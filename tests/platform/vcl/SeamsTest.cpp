#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Clipbrd.h"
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

TEST(Shell, OpenGoesThroughTheReplaceableHandler) {
    std::vector<std::string> opened;
    TShellOpenHandler previous = SetShellOpenHandler([&](const std::string& T) {
        opened.push_back(T);
        return true;
    });
    EXPECT_TRUE(ShellOpen("https://example.org/sentro/inspectors/object-plus.html"));
    EXPECT_FALSE(ShellOpen(""));
    SetShellOpenHandler(previous);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/sentro/inspectors/object-plus.html"});
}

TEST(Shell, DesktopHandlerRefusesWhatIsNeitherAnAddressNorAnExistingPath) {
    for (const char* target : {"rm -rf /tmp/x", "javascript:alert(1)", "/no/such/folder/anywhere", "calc.exe"})
        EXPECT_FALSE(ShellOpen(target)) << target;
}
