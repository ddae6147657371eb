#include "pages/LoginPage.h"

LoginPage::~LoginPage() = default;
