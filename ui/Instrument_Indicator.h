#pragma once

#include "device/Instrument_presence.h"

#include <QLabel>

#include <memory>

class QSocketNotifier;

// The status bar's word on the instrument: "仪器已连接" or "未连接仪器", following plugs and
// unplugs as the device manager announces them (no polling). Without a device manager it says
// nothing, rather than something that may be wrong.
class Instrument_Indicator : public QLabel {
    Q_OBJECT
public:
    Instrument_Indicator(std::unique_ptr<Usb_Presence_Source> source, QWidget *parent);
    ~Instrument_Indicator() override;

    Instrument_State State() const { return Presence.State(); }

private:
    void Show(Instrument_State state);
    void Take_Events();

    std::unique_ptr<Usb_Presence_Source> Source;
    Instrument_Presence Presence;
    QSocketNotifier *Notifier = nullptr;
};
