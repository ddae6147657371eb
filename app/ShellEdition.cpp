#include "app/ShellEdition.h"

#include "core/LanguageTable.h"

#include <initializer_list>

namespace
{
bool In(int edition, std::initializer_list<int> editions)
{
    for (int e : editions)
        if (e == edition)
            return true;
    return false;
}

// About templates of the editions with their own text (a build setting); each is filled with
// texts 2 and 0, text 3 and the version, in this order.
QString OwnAboutTemplate(int edition)
{
    switch (edition)
    {
    // Edition 16 swaps the first two texts and puts them on separate lines, while 10 and 27 differ
    // from the common layout only in spacing. The empty result for other editions tells
    // AboutText() to use that layout.
    case 10:
        return QStringLiteral("%1 %2\n\n%3%4");
    case 16:
        return QStringLiteral("%2\n%1\n\n%3%4");
    case 27:
        return QStringLiteral("%1%2\n%3%4");
    default:
        return QString();
    }
}
} // namespace

ShellEdition::TitleBarTraits ShellEdition::TitleBar(int edition)
{
    TitleBarTraits t;
    // One flag drives several traits that belong together. Edition 42, for example, loses the main
    // logo, gets the button variant and starts with restore hidden; 20 does the same but has no
    // search-protocol menu.
    const bool variant = In(edition, {20, 42});
    t.topLogo = edition == 2;
    t.mainLogo = !variant;
    t.subLogo = In(edition, {3, 17, 20, 27, 33, 34, 35, 37, 38, 39, 42, 53});
    t.buttonVariant = variant;
    t.searchProtoMenu = edition == 42;
    // These are the editions of restoreHidden and maxHidden combined. An edition added here should
    // go into exactly one of those two lists, so that one button of the pair is visible at the
    // start.
    t.restoreMaxButtons = In(edition, {20, 34, 42, 53});
    t.restoreHidden = variant;
    t.maxHidden = In(edition, {34, 53});
    t.languageEntry = edition != 51;
    t.restoreShownAtStart = !variant;
    t.stretchAfterLogo = !In(edition, {20, 35, 42});
    t.stretch50 = In(edition, {34, 53});
    t.extraStretchAndSpace = In(edition, {37, 38, 39});
    t.stretchBeforeButtons = edition != 33;
    return t;
}

int ShellEdition::MainTitleBarHeight(int edition)
{
    // The taller bar goes with the topLogo trait, which is set for the same edition and adds a row
    // above the bar.
    return edition == 2 ? 150 : 50;
}

int ShellEdition::TitleMinWidth(int edition)
{
    if (In(edition, {0, 20, 30, 40, 42}))
        return 150;
    if (edition == 16)
        return 120;
    if (edition == 57)
        return 240;
    return 0;
}

QString ShellEdition::DialogTitleColor(int edition)
{
    if (In(edition, {15, 23, 40, 43, 44, 46}))
        return QStringLiteral("color:black;");
    if (edition == 58)
        return QStringLiteral("color:rgb(222,31,38);");
    return QStringLiteral("color:white;");
}

bool ShellEdition::MessageTextLeftAligned(int edition)
{
    return edition == 27;
}

int ShellEdition::MessageIconTextSpacing(int edition)
{
    return edition == 27 ? 40 : 0;
}

QString ShellEdition::MessageTextStyle(int edition)
{
    return edition == 54 ? QStringLiteral("color:rgb(240,240,240);") : QString();
}

QString ShellEdition::MessageButtonObjectName(int edition)
{
    return edition == 46 ? QStringLiteral("MessageButton") : QString();
}

QString ShellEdition::MessageButtonStyle(int edition)
{
    return edition == 8 ? QStringLiteral("color:white;") : QString();
}

int ShellEdition::AboutTitleId(int edition)
{
    if (edition == 16)
        return TextId(126);
    if (edition == 57)
        return TextId(295);
    return TextId(7);
}

QString ShellEdition::AboutBorderStyle(int edition)
{
    if (edition == 54)
        return QStringLiteral("border:1px solid rgb(240, 240, 240);");
    if (edition == 58)
        return QStringLiteral("border:1px solid rgb(222,31,38);");
    return QStringLiteral("border:1px solid rgb(134, 134, 134);");
}

QString ShellEdition::AboutText(int edition, const QString& version)
{
    if (In(edition, {0, 47}))
        return QStringLiteral("%1%2").arg(GetLangText(3), version);
    // This edition shows a fixed version text and ignores the version argument.
    if (edition == 32)
        return QStringLiteral("%1%2\n\n%3%4")
            .arg(GetLangText(2), GetLangText(0), GetLangText(3), QStringLiteral("1.0.0.00"));
    if (In(edition, {43, 44}))
        return QStringLiteral("%1\n\n%2%3").arg(GetLangText(0), GetLangText(3), version);
    if (edition == 57)
        return QStringLiteral("%1%2\n\n%3").arg(GetLangText(3), version, GetLangText(296));
    const QString own = OwnAboutTemplate(edition);
    // The four texts are filled in by a single arg() call, so a percent sign and digit inside one
    // of them is not taken for a placeholder, as it could be with chained calls.
    if (!own.isEmpty())
        return own.arg(GetLangText(2), GetLangText(0), GetLangText(3), version);
    return QStringLiteral("%1%2\n\n%3%4").arg(GetLangText(2), GetLangText(0), GetLangText(3), version);
}

QString ShellEdition::LanguageFontFamily(int edition, int position)
{
    // Only position 2 in editions 20 and 42 gets the other font.
    return In(edition, {20, 42}) && position == 2 ? QStringLiteral("Meiryo") : QStringLiteral("Arial");
}
