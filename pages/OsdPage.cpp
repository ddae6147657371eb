#include "pages/OsdPage.h"

OsdPage::~OsdPage() = default;
