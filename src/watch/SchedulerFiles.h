#pragma once

#include <filesystem>
#include <string>

#include "watch/Watch.h"

// The files the systems' schedulers take for a watch: a systemd user timer and service, a
// crontab line, a Task Scheduler task. Each runs `<program> watch run NAME`.
namespace watch {

/// "kestrava-watch-" and the watch's name (UTF-8) escaped as systemd-escape does: every byte
/// other than ASCII letters, digits, ':', '_' and '.' (and a leading '.') as \xNN.
std::string unitBaseName(const std::string& gbkName);

/// The service unit: a oneshot running `program watch run NAME`, reading the optional
/// environment file (for the channels' secrets) %h/.config/kestrava/environment.
std::string serviceUnitText(const std::filesystem::path& program, const Watch& watch);

/// The timer unit: OnCalendar= per calendarSpecs(), Persistent=true (a run missed while the
/// machine was off comes at the next start), wanted by timers.target.
std::string timerUnitText(const Watch& watch);

/// The crontab lines (one per time of day) for where systemd does not run.
std::string crontabLines(const std::filesystem::path& program, const Watch& watch);

/// The Task Scheduler's task name: "Kestrava watch NAME" (UTF-8).
std::string taskName(const std::string& gbkName);

/// The task's XML as the file schtasks /Create /XML reads: UTF-16LE with its byte order mark,
/// declared as UTF-16. A trigger per time of day or one repeating every period, StartWhenAvailable,
/// MultipleInstancesPolicy IgnoreNew, LogonType InteractiveToken (no stored password), one
/// Exec action running `program watch run NAME`. `startBoundary` is the local date the
/// triggers count from, "2026-06-10T00:00:00".
std::string taskXml(const std::filesystem::path& program, const Watch& watch, const std::string& startBoundary);

/// The same XML as UTF-8 text (declared UTF-16 all the same), for reading it.
std::string taskXmlText(const std::filesystem::path& program, const Watch& watch, const std::string& startBoundary);

} // namespace watch
