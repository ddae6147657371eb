#include "pages/PageValues.h"

#include "engine/EngineEvents.h"
#include "engine/PageMode.h"

namespace
{

// Pages whose search timer only stops itself run no check timer for their batches: their
// batches end by the completion event alone.
const PageValues kRows[] = {
    {"SearchFrame", PAGE_SEARCH, 10, EVENT_BATCH_FINISHED, 0, 0, false, PageValues::FILTER_EDITION},
    {"UpgradeFrame", PAGE_UPGRADE, 12, EVENT_TASKS_FINISHED, 1000, 6, true, PageValues::FILTER_EDITION},
    {"DeviceInfoFrame", PAGE_DEVICE_INFO, 0, EVENT_DEVINFO_TASKS_FINISHED, 0, 110, false,
     PageValues::FILTER_OWN},
    {"ImportExportFrame", PAGE_IMPORT_EXPORT, 5, EVENT_TASKS_FINISHED, 0, 6, true,
     PageValues::FILTER_EDITION},
    {"ChangePassword", PAGE_CHANGE_PASSWORD, 2, EVENT_TASKS_FINISHED, 1000, 6, true,
     PageValues::FILTER_EDITION},
    {"ExportExcel", PAGE_EXPORT_EXCEL, 3, EVENT_TASKS_FINISHED, 0, 6, false, PageValues::FILTER_OWN},
    {"ExtranetsearchFrame", PAGE_REMOTE_SEARCH, 4, EVENT_SEARCH_FINISHED, 0, 0, false,
     PageValues::FILTER_OWN},
    {"StreamConfigFrame", PAGE_STREAM, 11, EVENT_TASKS_FINISHED, 1000, 6, true, PageValues::FILTER_EDITION},
    {"OSDConfig", PAGE_OSD, 7, EVENT_TASKS_FINISHED, 3000, 6, true, PageValues::FILTER_EDITION},
    {"RecoveryDevice", PAGE_FACTORY_RESET, 9, EVENT_RECOVERY_DONE, 1000, 6, true, PageValues::FILTER_EDITION},
    {"InitialDevice", PAGE_INITIALISE, 6, EVENT_INITIAL_DONE, 1000, 6, true, PageValues::FILTER_EDITION},
    {"RebootDevice", PAGE_REBOOT, 8, EVENT_REBOOT_DONE, 1000, 6, true, PageValues::FILTER_EDITION},
    {"ChangeDevice", PAGE_DEVICE_CHANGE, 1, EVENT_CHANGE_DONE, 1000, 6, true, PageValues::FILTER_EDITION},
    {"DeveloperPage", PAGE_DEVELOPER, 0, EVENT_DEVELOPER_DONE, 1000, 6, true, PageValues::FILTER_OWN},
    {"AutoUpgrade", PAGE_AUTO_UPGRADE, 13, EVENT_TASKS_FINISHED, 0, 6, true, PageValues::FILTER_EDITION},
};

static_assert(sizeof(kRows) / sizeof(kRows[0]) == PAGE_MODE_COUNT, "one row per page mode");

} // namespace

const PageValues& PageValuesTable::Of(int pageMode)
{
    return pageMode >= 0 && pageMode < PAGE_MODE_COUNT ? kRows[pageMode] : kRows[0];
}

int PageValuesTable::Count()
{
    return PAGE_MODE_COUNT;
}
