#pragma once
// The devices window's answer to a connection test, one fact a line: "تم الإتصال بنجاح" and what
// the terminal told of itself (serial number, records held and room for them, its clock's drift
// from this computer's), or "فشل الإتصال" and why. A fact's line is not wrapped.

#include <QString>

#include "device/DeviceConnection.h"

namespace tarvik {

QString ConnectionTestText(const TConnectionTest& test);

// Why a connection failed; empty for None.
QString ConnectFailureText(TConnectFailure failure);

} // namespace tarvik
