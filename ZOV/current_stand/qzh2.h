// Qzh2: the server library of the current stand generation. The logical
// microscope binds its exports by tag through the server map
// "mic\qzh2.api"; every component of one loaded Qzh2 shares one stand link
// (stand_link.h) on one port with its reader thread (qzh2_port.h).
//
// Each export is declared with the server contract's type of a tag it
// serves (server_contract.h); exports that serve several families take the
// component type id to choose the function unit.
#pragma once

#include <cstdint>

#include "ZOV/current_stand/message_callback.h"
#include "ZOV/current_stand/qzh2_fluomod.h"
#include "ZOV/current_stand/qzh2_focus.h"
#include "ZOV/current_stand/qzh2_icturret.h"
#include "ZOV/current_stand/qzh2_lamp.h"
#include "ZOV/current_stand/qzh2_stage.h"
#include "ZOV/current_stand/qzh2_trdiamod.h"
#include "ZOV/current_stand/qzh2_tube.h"
#include "ZOV/current_stand/qzh2_turret.h"
#include "logical_microscope/kyr_event_server.h"
#include "logical_microscope/server_contract.h"

// ---- open, close, stand functions
extern "C" QZ_SERVER_EXPORT qz::server::stand::Open Qzh2Open;
extern "C" QZ_SERVER_EXPORT qz::server::stand::Close Qzh2Close;
extern "C" QZ_SERVER_EXPORT std::int32_t Qzh2GetOpenCount();
extern "C" QZ_SERVER_EXPORT qz::server::stand::Open Qzh2FunctionUnitPresent;
extern "C" QZ_SERVER_EXPORT qz::server::stand::Open Qzh2SetEvent;
extern "C" QZ_SERVER_EXPORT qz::server::stand::ByPass Qzh2ByPass;
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetTimeout Qzh2SetTimeout;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetTimeout Qzh2GetTimeout;
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetAckMode Qzh2SetAckMode;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetAckMode Qzh2GetAckMode;
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetStandSettings Qzh2SetStandSettings;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandSettings Qzh2GetStandSettings;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetSetupChanges Qzh2GetSetupChanges;

// ---- functions of every unit, chosen by the component type id
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandDescription Qzh2GetDescription;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandEpromVersion Qzh2GetVersion;
extern "C" QZ_SERVER_EXPORT qz::server::lamp::GetLampState Qzh2GetState;
extern "C" QZ_SERVER_EXPORT qz::server::stand::SetManualControl Qzh2SetManualControl;
extern "C" QZ_SERVER_EXPORT qz::server::stand::GetStandManualControl Qzh2GetManualControl;
extern "C" QZ_SERVER_EXPORT qz::server::stand::InitializeStand Qzh2Initialize;
extern "C" QZ_SERVER_EXPORT qz::server::stand::BreakStand Qzh2Break;

// ---- firmware-download link
extern "C" QZ_SERVER_EXPORT qz::server::download::OpenDownload Qzh2DownloadOpen;
extern "C" QZ_SERVER_EXPORT qz::server::download::CloseDownload Qzh2DownloadClose;

// ---- event channel
// The port and the two callbacks of the port opened last into an event
// server block (marker 4097): 1, or -1 without a valid block.
extern "C" QZ_SERVER_EXPORT std::int32_t Qzh2EvtSetupPhysChannel(KyrEvtServerOps* block);

// The callbacks Qzh2EvtSetupPhysChannel puts into the block (words 6 and 7).
// The command callback sends a whole command line (with its CR) and takes
// its reply: 1 when the stand answered it, 0 when not, -1 for no port of
// this server. The handler callback registers the message callback of the
// port: 1, or -1 for no port of this server.
using Qzh2ChannelCommandFn = std::int32_t (*)(void* port, const char* commandLine);
using Qzh2ChannelSetHandlerFn = std::int32_t (*)(void* port, void* user, qzh2::MessageCallback callback);

// The event channel of an event object ("PhysEvtCreate", "PhysEvtEnableEvent",
// "PhysEvtClose"). Create fills the block (Qzh2EvtSetupPhysChannel) and
// registers Qzh2EvtProcessEventData with the port; nullptr without a valid
// block. Enable: 1 when the unit's report mask changed and the stand took
// it, 0 otherwise; Close switches every non-zero mask off. Both give -1 for
// a NULL handle and -7001 for one that is no open channel.
extern "C" QZ_SERVER_EXPORT qz::server::events::PhysEvtCreate Qzh2EvtCreate;
extern "C" QZ_SERVER_EXPORT qz::server::events::PhysEvtEnableEvent Qzh2EvtEnableEvent;
extern "C" QZ_SERVER_EXPORT qz::server::events::PhysEvtClose Qzh2EvtClose;
// One "$" line (without its CR) from the reader thread: 1 handled, -2 a line
// its handler cannot use, -1 an unknown or malformed message, -7001 no open
// channel.
extern "C" QZ_SERVER_EXPORT std::int32_t Qzh2EvtProcessEventData(void* channel, const char* line, std::int32_t length);
