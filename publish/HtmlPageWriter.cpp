/*
 * Writes an HTML page that embeds the movie. WriteHtmlPage creates the file with a type and
 * creator record and writes a fixed head holding a popup script function. It then writes the body,
 * whose background colour comes from WriteColor and whose content comes from WriteObjectEmbed. The
 * movie's file name is percent-encoded by MovieAddress and then XML-escaped before it goes into
 * the page. The other settings become page words through the htmlwords functions. The function's
 * result is the result of the writer's Close, so a failure at the end still reports false.
 */
#include "publish/HtmlPageWriter.h"

#include <cstdio>
#include <string>

#include "platform/FileTypes.h"
#include "platform/XmlText.h"

namespace {

// XmlEscaped yields UTF-8 bytes, which Utf8ToWide widens back so the result can be chained into
// WriteText like any other wide text.
WideString Escaped(const WideString& text) { return Utf8ToWide(XmlEscaped(text)); }

// The movie's file name as a relative address: its UTF-8 bytes, with every byte other than the
// unreserved characters of an address and the folder separator percent-encoded, so that "#",
// "?", "%", ":" and characters beyond ASCII name the file rather than start a fragment, a query,
// an escape or a scheme, whatever encoding the browser reads the page in.
WideString MovieAddress(const WideString& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string address;
  for (const unsigned char c : WideToUtf8(name)) {
    // The unreserved set plus '/': for example "my film#2.swf" becomes "my%20film%232.swf", and
    // "é" (UTF-8 C3 A9) becomes "%C3%A9".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      address += static_cast<char>(c);
    } else {
      address += '%';
      // The high nibble comes first, then the low nibble: the byte 0x23 gives '2' then '3'.
      address += kHex[c >> 4];
      address += kHex[c & 0x0F];
    }
  }
  return Utf8ToWide(address);
}

}  // namespace

HtmlPageWriter::~HtmlPageWriter() = default;

void HtmlPageWriter::WriteColor(uint32_t color) {
  // Eight chars hold "#" plus six hex digits plus the terminating NUL.
  char text[8];
  // The low byte of the colour is written first: 0x00336699 becomes "#996633".
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(color & 0xFF),
                static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
  WriteText(Utf8ToWide(text));
}

void HtmlPageWriter::WriteObjectEmbed(const HtmlSettings& s) {
  // A dimension type of 2 writes WIDTH and HEIGHT as percentages, for example "100%"; any other
  // type writes bare numbers.
  const WideString suffix = s.dimensionType == 2 ? L"%" : L"";
  const WideString name = Escaped(MovieAddress(s.movieName));
  const WideString quality(std::wstring(htmlwords::Quality(s.quality)));
  const WideString scale(std::wstring(htmlwords::PageScale(s.scale)));
  const WideString align(std::wstring(htmlwords::PageHtmlAlign(s.htmlAlign)));
  const WideString salign(std::wstring(htmlwords::PageFlashAlign(s.flashAlign)));
  const WideString wmode(std::wstring(htmlwords::PageWindowMode(s.windowMode)));

  // The same settings appear twice, as PARAM elements of the OBJECT and as attributes of the
  // nested EMBED, so a change to one must be made in both.
  WriteText(L"<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" ");
  WriteText(L"codebase=\"").WriteText(kHtmlPluginDownloadHost);
  WriteText(L"/pub/shockwave/cabs/flash/swflash.cab#version=5,0,0,0\" ");
  WriteText(L"WIDTH=\"").WriteNumber(s.width).WriteText(suffix).WriteText(L"\"");
  WriteText(L" HEIGHT=\"").WriteNumber(s.height).WriteText(suffix).WriteText(L"\">\n");
  WriteText(L"<PARAM NAME=movie VALUE=\"").WriteText(name).WriteText(L"\">\n");
  // Only values that differ from the defaults are written: false for the flags, nonzero for the
  // enumerated settings, true for the device font.
  if (!s.autoPlay) WriteText(L"<PARAM NAME=play VALUE=false>\n");
  if (!s.loop) WriteText(L"<PARAM NAME=loop VALUE=false>\n");
  if (!s.displayMenu) WriteText(L"<PARAM NAME=menu VALUE=false>\n");
  WriteText(L"<PARAM NAME=quality VALUE=\"").WriteText(quality).WriteText(L"\">\n");
  if (s.scale != 0) WriteText(L"<PARAM NAME=scale VALUE=").WriteText(scale).WriteText(L">\n");
  if (s.htmlAlign != 0) WriteText(L"<PARAM NAME=align VALUE=").WriteText(align).WriteText(L">\n");
  if (s.flashAlign != 0) WriteText(L"<PARAM NAME=salign VALUE=").WriteText(salign).WriteText(L">\n");
  if (s.windowMode != 0) WriteText(L"<PARAM NAME=wmode VALUE=").WriteText(wmode).WriteText(L">\n");
  if (s.deviceFont) WriteText(L"<PARAM NAME=devicefont VALUE=true>\n");

  WriteText(L"<EMBED src=\"").WriteText(name).WriteText(L"\"");
  if (!s.autoPlay) WriteText(L" play=false");
  if (!s.loop) WriteText(L" loop=false");
  if (!s.displayMenu) WriteText(L" menu=false");
  WriteText(L" quality=\"").WriteText(quality).WriteText(L"\"");
  if (s.scale != 0) WriteText(L" scale=").WriteText(scale);
  if (s.htmlAlign != 0) WriteText(L" align=").WriteText(align);
  if (s.flashAlign != 0) WriteText(L" salign=").WriteText(salign);
  if (s.windowMode != 0) WriteText(L" wmode=").WriteText(wmode);
  if (s.deviceFont) WriteText(L" devicefont=true");
  WriteText(L" WIDTH=\"").WriteNumber(s.width).WriteText(suffix).WriteText(L"\"");
  WriteText(L" HEIGHT=\"").WriteNumber(s.height).WriteText(suffix).WriteText(L"\"");
  WriteText(L" TYPE=\"application/x-shockwave-flash\"");
  WriteText(L" PLUGINSPAGE=\"").WriteText(kHtmlPluginWebHost);
  WriteText(L"/shockwave/download/index.cgi?P1_Prod_Version=ShockwaveFlash\">\n");
  WriteText(L"</EMBED>\n");
  WriteText(L"</OBJECT>\n");
}

bool WriteHtmlPage(const WideString& path, const HtmlSettings& settings, bool replace) {
  HtmlPageWriter page;
  const FileTypeCreator record(MakeFourCC("MSIE"), MakeFourCC("TEXT"));
  // Create takes the replace flag; when it fails, nothing is written and false is returned.
  if (!page.Create(path, &record, replace)) return false;
  page.WriteText(L"<HTML>\n<HEAD>\n<SCRIPT language=\"JavaScript\">\n");
  page.WriteText(L"function QX_Popup(theURL, winName, winFeatures) {");
  page.WriteText(L"newWin=window.open(theURL, winName, winFeatures); }\n");
  page.WriteText(L"</SCRIPT>\n<TITLE></TITLE>\n</HEAD>\n<BODY bgcolor=\"");
  page.WriteColor(settings.backgroundColor);
  page.WriteText(L"\">\n");
  page.WriteObjectEmbed(settings);
  page.WriteText(L"</BODY>\n</HTML>");
  return page.Close();
}
