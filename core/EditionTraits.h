#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the edition code changes in the program's behaviour, as one row per edition read through
// named questions. Every branch on the edition outside the edition tables asks one of these;
// no other file compares an edition code. Codes without a rule of their own (negative, above 58)
// get the defaults: no HTTP-only transport, search kind 0, no OEM filter, the plain tool bar.
class EditionTraits
{
public:
    // The row of an edition code.
    static const EditionTraits& Of(int edition);
    // The row of the edition the settings object runs (its <Company>).
    static const EditionTraits& Current();
    // The code itself, for the per-edition layout tables (ShellEdition, ColumnSets, ...).
    static int CurrentCode();

    // ---- transport
    // The device always speaks its HTTP JSON interface, whatever protocol is chosen.
    bool UsesHttpAlways() const { return m_bHttpAlways; }
    // The HTTP JSON path serves a device under the current protocol (a DeviceProtocol value).
    bool UsesHttpPath(int protocol) const;
    // Login-mode byte of a private-protocol session start (0 for most editions).
    uint8_t PrivateLoginMode() const { return m_nLoginMode; }

    // ---- LAN search
    // The JSON search runs also under the private protocol.
    bool SearchJsonAlways() const { return m_bSearchJsonAlways; }
    // The title bar offers a search-protocol choice that alone picks the search path.
    bool HasSearchProtoChoice() const { return m_bSearchProtoChoice; }
    // Whether the LAN search (the ONVIF view aside) is the JSON search, by the current protocol
    // and the search-protocol choice.
    bool SearchUsesJson(int protocol, int searchProto) const;
    // Search-kind byte of the private-protocol and ONVIF search parameter.
    uint8_t SearchKind() const { return m_nSearchKind; }

    // ---- OEM codes (one table for every request that names them)
    // Codes the JSON search asks for with "must understand" (empty: no filter).
    QStringList SearchOemCodes() const;
    // The "oem type" of a multi-device login and of a remote range search ("default" when the
    // edition names none).
    QString LoginOemType() const;
    QString RangeSearchOemType() const;

    // ---- main window and tool bar
    // The tool bar shows its protocol view choice (normal or ONVIF devices) on the search page.
    bool HasProtocolCombo() const { return m_bProtocolCombo; }
    // The protocol combo's width follows the current language.
    bool ProtocolComboFollowsLanguage() const { return m_bComboFollowsLanguage; }
    // The tool bar has the automatic-refresh box (a search every few seconds).
    bool HasAutoRefresh() const { return m_bAutoRefresh; }
    // The configuration pages sit behind the hover tab instead of a configuration tab.
    bool HasHoverTab() const { return m_bHoverTab; }
    // The main window opens at its normal size instead of maximised.
    bool OpensAtNormalSize() const { return m_bNormalSize; }
    // The full filter list offers the media port and the channel count.
    bool FiltersByMediaPort() const { return m_bFilterMediaPort; }
    bool FiltersByChannelCount() const { return m_bFilterChannels; }

    // ---- device tables
    // The search and range-search tables carry an HTTPS box per row.
    bool HasHttpsColumn() const { return m_bHttpsColumn; }
    // The table's source column of a filter kind (the pages' common mapping).
    int FilterKeyColumn(int kind) const;
    // The last column stretches over the table's free width.
    bool StretchesLastColumn() const { return m_bStretchLast; }
    // The header's check box is drawn by the style sheet and sits a little lower.
    bool StyledHeaderCheckBox() const { return m_bStyledHeaderBox; }
    // A single-channel device shows its manufacturer instead of its name (search and .xlsx).
    bool NamesSingleChannelByMaker() const { return m_bNameByMaker; }
    // The import and export table takes only devices of one name at a time.
    bool ImportNeedsOneName() const { return m_bImportOneName; }

    // ---- device arguments
    // New device names and types are sent as Latin-1 instead of the local 8-bit encoding.
    bool EncodesNamesLatin1() const { return m_bNamesLatin1; }
    // A new password is checked against the account rules the device reports before it is sent.
    bool ChecksPasswordRules() const { return m_bPasswordRules; }

private:
    friend class EditionTraitsRows;

    enum FilterShift
    {
        SHIFT_NONE,
        SHIFT_FROM_2, // kind 2 and above move one column right
        SHIFT_MAPPED, // 2 -> 3, 4 -> 5, 5 -> 6, 7 -> 8
        SHIFT_ONLY_2, // 2 -> 3
    };

    bool m_bHttpAlways = false;
    bool m_bSearchJsonAlways = false;
    bool m_bSearchProtoChoice = false;
    uint8_t m_nSearchKind = 0;
    uint8_t m_nLoginMode = 0;
    const char* m_pszOemCodes = nullptr; // comma-separated, a build setting
    bool m_bSearchOem = false;
    bool m_bLoginOem = false;
    bool m_bRangeOem = false;
    bool m_bProtocolCombo = false;
    bool m_bComboFollowsLanguage = false;
    bool m_bAutoRefresh = false;
    bool m_bHoverTab = false;
    bool m_bNormalSize = false;
    bool m_bFilterMediaPort = true;
    bool m_bFilterChannels = true;
    bool m_bHttpsColumn = false;
    FilterShift m_eFilterShift = SHIFT_NONE;
    bool m_bStretchLast = true;
    bool m_bStyledHeaderBox = false;
    bool m_bNameByMaker = false;
    bool m_bImportOneName = false;
    bool m_bNamesLatin1 = false;
    bool m_bPasswordRules = false;
};
