/*
 * Opens the port, walks the window program through start-up, probes the instrument and decides on
 * a first calibration. StartUp puts the device handle into the shared `state`, where the port
 * calls here read it. CheckConnection keeps instrumentConnected there, and FirstStartCheck
 * calibrates only while that flag is 1.
 */
#include "StartUp.h"

#include "InstrumentState.h"
#include "PortLink.h"
#include "ProgramHost.h"
#include "common/Messages.h"

namespace vireo {

void InitPort() { state.lastResult = portlink::B_command_init(state.deviceHandle, PORT_BASE); }

void CloseDevice() { state.lastResult = portlink::skclosehandle(state.deviceHandle); }

void StartUp(ProgramHost& host) {
    host.ShowSplash();
    // Stored before InitPort, which takes the handle from `state`. A handle of -1 does not stop
    // the sequence.
    state.deviceHandle = portlink::skopenvxd();
    InitPort();
    InitTables();
    host.FillControlLists();
    host.ApplySettingsToControls();
    host.SetCaptureTimer(true);
    host.ArrangeWindows();
    host.ShowControlPanel();
    host.LoadConfig();
    host.SetFirstStartTimer(true);
}

void CheckConnection(ProgramHost& host) {
    InstrumentState& s = state;
    int32_t id = portlink::B_command_connect(s.deviceHandle, PORT_BASE);
    s.lastResult = id;
    if (id == IDENTIFICATION_BYTE) {
        s.connectFailCount = 0;
        s.instrumentConnected = 1;
        return;
    }
    s.instrumentConnected = 0;
    ShowMessage(NOT_CONNECTED_MESSAGE);
    // Counted after the message, so the third failure is still announced before the program ends.
    // Fail, fail, success, fail leaves the count at 1.
    s.connectFailCount += 1;
    if (s.connectFailCount >= CONNECT_FAILURES_TO_END) host.EndProgram();
}

void FirstStartCheck(ProgramHost& host, FirstStartCalibration& calibration) {
    // The timer goes off first: the calibration yields to the event loop while it waits for
    // captures, and the timer must not start it a second time meanwhile.
    host.SetFirstStartTimer(false);
    if (state.calibrationStored == 0 && state.instrumentConnected == 1) {
        calibration.ShowCalibrationWindow();
        ShowMessage(FIRST_START_MESSAGE);
        calibration.RunCalibrationAutoStart();
        calibration.RunCalibrationDataSave();
        calibration.UnloadCalibrationWindow();
    }
}

}  // namespace vireo
