/*
 * A status label follows the instrument's presence: the constructor shows the starting state, and
 * a notifier on the source's descriptor then has each arrival of events read through Presence and
 * shown.
 */
#include "ui/Instrument_Indicator.h"

#include "device/Depth_download.h"

#include <QSocketNotifier>

Instrument_Indicator::Instrument_Indicator(std::unique_ptr<Usb_Presence_Source> source, QWidget *parent)
    : QLabel(parent), Source(std::move(source)), Presence(*Source, Instrument_Vendor_Id, Instrument_Product_Id)
{
    setObjectName(QStringLiteral("Instrument_Indicator"));
    setAccessibleName(QStringLiteral("仪器连接"));
    Show(Presence.Start());
    const int descriptor = Source->Event_Descriptor();
    // With no descriptor to watch, or no known state at the start, no notifier is made and the
    // text stays as first shown.
    if (Presence.State() == Instrument_State::Unknown || descriptor < 0)
        return;
    Notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &Instrument_Indicator::Take_Events);
}

Instrument_Indicator::~Instrument_Indicator() = default;

void Instrument_Indicator::Take_Events()
{
    Show(Presence.Take_Events());
}

void Instrument_Indicator::Show(Instrument_State state)
{
    switch (state) {
    case Instrument_State::Connected:
        setText(QStringLiteral("仪器已连接"));
        return;
    case Instrument_State::Not_Connected:
        setText(QStringLiteral("未连接仪器"));
        return;
    case Instrument_State::Unknown:
        break;
    }
    // Unknown leaves the label empty.
    clear();
}
