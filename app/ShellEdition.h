#pragma once

#include <QString>

// What the edition code changes in the shell's own windows: title bar, dialog frame, message
// box and About box. Pure functions of the edition so each table can be checked on its own.
class ShellEdition
{
public:
    struct TitleBarTraits
    {
        bool topLogo = false;       // logo_sub.png in a row above the bar
        bool mainLogo = true;       // logo.png
        bool subLogo = false;       // logo_sub.png in the bar's row
        bool buttonVariant = false; // About, language and search-protocol buttons instead of the menu button
        bool searchProtoMenu = false; // the search-protocol menu
        bool restoreMaxButtons = false;
        bool restoreHidden = false; // of the two, maximise is shown first
        bool maxHidden = false;     // of the two, restore is shown first
        bool languageEntry = true;  // the main menu has a language entry
        bool restoreShownAtStart = true;
        bool stretchAfterLogo = true; // stretch 1 after the logo
        bool stretch50 = false;       // stretch 50 after that
        bool extraStretchAndSpace =
            false; // stretch 1 before the second logo; after it stretch 1, 100 px, spacing 20
        bool stretchBeforeButtons = true;
    };

    static TitleBarTraits TitleBar(int edition);
    static int MainTitleBarHeight(int edition);
    static int TitleMinWidth(int edition); // 0: leave the label's width alone
    static QString DialogTitleColor(int edition);

    static bool MessageTextLeftAligned(int edition);
    static int MessageIconTextSpacing(int edition);
    static QString MessageTextStyle(int edition);
    static QString MessageButtonObjectName(int edition);
    static QString MessageButtonStyle(int edition);

    static int AboutTitleId(int edition);
    static QString AboutBorderStyle(int edition);
    static QString AboutText(int edition, const QString& version);

    // Application font family after choosing the language at menu position.
    static QString LanguageFontFamily(int edition, int position);
};
