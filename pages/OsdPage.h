#pragma once

class QAbstractSlider;

// The OSD page's position sliders (DevicePage::AsOsdPage): the main window makes a click on
// one jump the handle to the click.
class OsdPage
{
public:
    virtual ~OsdPage();

    virtual QAbstractSlider* GetSliderX() const = 0;
    virtual QAbstractSlider* GetSliderY() const = 0;
    virtual QAbstractSlider* GetSliderDateX() const = 0;
    virtual QAbstractSlider* GetSliderDateY() const = 0;
};
