#include "engine/EditionStopgap.h"

uint8_t EditionStopgap::PrivateLoginMode(int edition)
{
    switch (edition)
    {
    case 24:
        return 1;
    case 8:
        return 2;
    case 1:
        return 3;
    case 9:
    case 21:
        return 4;
    case 25:
        return 5;
    case 11:
        return 6;
    case 20:
    case 42:
        return 7;
    case 28:
        return 8;
    case 53:
        return 15;
    default:
        return 0;
    }
}
