#pragma once

/** Every address the editor opens or fetches, in one place. They are constants: nothing that came
    from outside (a file, a server, a parameter) is ever handed to the system's browser or mail
    handler, because on Linux the framework launches those through a shell command line. */
namespace bo::links
{

/** The maker's web site (the header's and the about panel's "brevant olsker" link). */
inline constexpr const char* makerSite = "https://brevantolsker.example";

/** The product page offered when a newer version exists. */
inline constexpr const char* productPage = "https://brevantolsker.example/vellicor2";

/** The plain-text file holding the newest version number. */
inline constexpr const char* versionFile = "https://brevantolsker.example/vellicor2/version.txt";

/** The community chat invite. */
inline constexpr const char* chatInvite = "https://chat.brevantolsker.example/vellicor2";

/** The maker's mail address, as a mail link. */
inline constexpr const char* email = "mailto:hello@brevantolsker.example";

/** The maker's IRC channel: server, channel name and the link made of both. */
inline constexpr const char* ircServer = "irc.brevantolsker.example";
inline constexpr const char* ircChannel = "vellicor";
inline constexpr const char* irc = "irc://irc.brevantolsker.example/vellicor";

} // namespace bo::links
