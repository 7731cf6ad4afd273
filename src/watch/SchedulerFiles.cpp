/*
 * Builds the texts that hand a watch to systemd, cron or the Windows Task Scheduler, without
 * writing or registering anything. Names arrive in GBK and are turned into UTF-8 first, then
 * quoted or escaped by the rules of the format they go into. The schedule's part comes from
 * calendarSpecs() and cronTimes(), while the task's XML builds its own triggers from the same
 * minutes. The unit texts open with a marker line by which their removal recognises them.
 */
#include "watch/SchedulerFiles.h"

#include <cstdio>

#include "os/PathText.h"
#include "text/Codepage.h"

namespace watch {
namespace {

// A path or word for ExecStart=: in double quotes, with systemd's escapes for '\\' and '"', and
// '%' doubled (a specifier otherwise).
std::string execWord(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        // Comparing single bytes is enough: in UTF-8 the bytes of a longer character are all 0x80
        // or above and never look like one of these signs.
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

// A word for a crontab line's shell: in single quotes; '%' escaped (cron makes it a newline).
std::string cronWord(const std::string& utf8) {
    std::string out = "'";
    for (char c : utf8) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else if (c == '%')
            out += "\\%";
        else
            out += c;
    }
    return out + "'";
}

// Works in one pass over the input, so the '&' of an entity just added is not escaped again.
std::string xmlEscaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// An argument for the task's command line (CommandLineToArgvW's rules; names hold no quotes).
std::string taskArgument(const std::string& utf8) {
    // A name with a blank is quoted to stay one argument: watch run "my list". taskXmlText()
    // escapes the result afterwards, which turns these quotes into &quot;.
    return utf8.find_first_of(" \t\"") == std::string::npos ? utf8 : "\"" + utf8 + "\"";
}

} // namespace

// The timer and the service share this base name, and removal computes it again from the watch's
// name, so a change here would lose track of units already installed. '-' is escaped too: "a-b"
// ends in "a\x2db".
std::string unitBaseName(const std::string& gbkName) {
    std::string out = "kestrava-watch-";
    const std::string utf8 = text::gbkToUtf8(gbkName);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Unsigned, because a negative char would be widened and printed as ffffffe4 instead of
        // e4.
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The index counts within the name, not the prefix, so a '.' is escaped only where the
        // name itself begins with it.
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == ':' || byte == '_' || (byte == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(byte);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        }
    }
    return out;
}

// The first line must keep starting with the marker that unscheduleWatch() looks for, or the file
// is taken for somebody else's and left in place. The '-' after EnvironmentFile= lets the service
// start without that file, and %h is systemd's specifier for the home folder, so it must not pass
// through execWord(), which would double the '%'.
std::string serviceUnitText(const std::filesystem::path& program, const Watch& watch) {
    const std::string name = text::gbkToUtf8(watch.name);
    return "# Made by kestrava-collect watch add; removed by kestrava-collect watch remove.\n"
           "[Unit]\n"
           "Description=Kestrava saved collection " +
           name +
           "\n\n"
           "[Service]\n"
           "Type=oneshot\n"
           "# The channels' secrets, as NAME=value lines (keep the file to yourself: chmod 600).\n"
           "EnvironmentFile=-%h/.config/kestrava/environment\n"
           "ExecStart=" +
           execWord(os::utf8Path(program)) + " watch run " + execWord(name) + "\n";
}

// Names no service: systemd then starts the one with the same base name. Several OnCalendar= lines
// add up, so each time of the day gets its own. The marker line must stay first here as well.
std::string timerUnitText(const Watch& watch) {
    std::string text = "# Made by kestrava-collect watch add; removed by kestrava-collect watch remove.\n"
                       "[Unit]\n"
                       "Description=Kestrava saved collection " +
                       text::gbkToUtf8(watch.name) + ", " + scheduleText(watch.schedule) +
                       "\n\n"
                       "[Timer]\n";
    for (const std::string& spec : calendarSpecs(watch.schedule))
        text += "OnCalendar=" + spec + "\n";
    text += "Persistent=true\n"
            "\n"
            "[Install]\n"
            "WantedBy=timers.target\n";
    return text;
}

// Each line ends with a line break, so the result can be appended as it is; an empty schedule
// gives an empty text.
std::string crontabLines(const std::filesystem::path& program, const Watch& watch) {
    std::string lines;
    for (const std::string& time : cronTimes(watch.schedule))
        lines +=
            time + " " + cronWord(os::utf8Path(program)) + " watch run " + cronWord(text::gbkToUtf8(watch.name)) + "\n";
    return lines;
}

std::string taskName(const std::string& gbkName) {
    return "Kestrava watch " + text::gbkToUtf8(gbkName);
}

// UTF-16LE with a byte order mark from valid UTF-8.
std::string utf16File(const std::string& utf8) {
    // FF FE is the byte order mark in little-endian order, matching unit(), which writes the low
    // byte first.
    std::string out = "\xFF\xFE";
    const auto unit = [&out](unsigned value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length, and the mask keeps its payload bits: 0x1F for two bytes,
        // 0x0F for three, 0x07 for four. E4 B8 AD gives 4, then 0x138, then 0x4E2D, written as 2D
        // 4E.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second condition stops at the end of the text if the last character is cut short.
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        // Values beyond 16 bits need a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
        // D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
    }
    return out;
}

std::string taskXml(const std::filesystem::path& program, const Watch& watch, const std::string& startBoundary) {
    return utf16File(taskXmlText(program, watch, startBoundary));
}

std::string taskXmlText(const std::filesystem::path& program, const Watch& watch, const std::string& startBoundary) {
    // Only the date, "2026-06-10", is kept; each trigger sets its own time of day.
    const std::string day = startBoundary.substr(0, 10);
    std::string triggers;
    if (watch.schedule.everyMinutes > 0) {
        const int minutes = watch.schedule.everyMinutes;
        triggers += "    <CalendarTrigger>\n"
                    "      <StartBoundary>" +
                    day + "T00:00:00</StartBoundary>\n";
        // The trigger fires daily at midnight and repeats within that day, PT6H for 360 and PT30M
        // for 30. A period of one day needs no repetition, as the daily trigger already is one.
        if (minutes < 24 * 60)
            triggers += "      <Repetition>\n"
                        "        <Interval>PT" +
                        (minutes % 60 == 0 ? std::to_string(minutes / 60) + "H" : std::to_string(minutes) + "M") +
                        "</Interval>\n"
                        "        <Duration>P1D</Duration>\n"
                        "        <StopAtDurationEnd>false</StopAtDurationEnd>\n"
                        "      </Repetition>\n";
        triggers += "      <Enabled>true</Enabled>\n"
                    "      <ScheduleByDay>\n"
                    "        <DaysInterval>1</DaysInterval>\n"
                    "      </ScheduleByDay>\n"
                    "    </CalendarTrigger>\n";
    }
    for (int minute : watch.schedule.atMinutes)
        triggers += "    <CalendarTrigger>\n"
                    "      <StartBoundary>" +
                    day + "T" + clockText(minute) +
                    ":00</StartBoundary>\n"
                    "      <Enabled>true</Enabled>\n"
                    "      <ScheduleByDay>\n"
                    "        <DaysInterval>1</DaysInterval>\n"
                    "      </ScheduleByDay>\n"
                    "    </CalendarTrigger>\n";
    const std::string name = text::gbkToUtf8(watch.name);
    // The declaration says UTF-16 because taskXml() encodes this text so; written to a file as
    // UTF-8 it would contradict its own bytes. IgnoreNew drops a start while an earlier run is
    // still going, StartWhenAvailable makes up for a missed one, and PT2H ends a run after two
    // hours.
    return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
           "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
           "  <RegistrationInfo>\n"
           "    <Description>" +
           xmlEscaped("Kestrava saved collection " + name + ", " + scheduleText(watch.schedule)) +
           "</Description>\n"
           "  </RegistrationInfo>\n"
           "  <Triggers>\n" +
           triggers +
           "  </Triggers>\n"
           "  <Principals>\n"
           "    <Principal id=\"Author\">\n"
           "      <LogonType>InteractiveToken</LogonType>\n"
           "      <RunLevel>LeastPrivilege</RunLevel>\n"
           "    </Principal>\n"
           "  </Principals>\n"
           "  <Settings>\n"
           "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
           "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
           "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
           "    <StartWhenAvailable>true</StartWhenAvailable>\n"
           "    <RunOnlyIfNetworkAvailable>false</RunOnlyIfNetworkAvailable>\n"
           "    <ExecutionTimeLimit>PT2H</ExecutionTimeLimit>\n"
           "    <Enabled>true</Enabled>\n"
           "  </Settings>\n"
           "  <Actions Context=\"Author\">\n"
           "    <Exec>\n"
           "      <Command>" +
           xmlEscaped(os::utf8Path(program)) +
           "</Command>\n"
           "      <Arguments>" +
           xmlEscaped("watch run " + taskArgument(name)) +
           "</Arguments>\n"
           "    </Exec>\n"
           "  </Actions>\n"
           "</Task>\n";
}

} // namespace watch
