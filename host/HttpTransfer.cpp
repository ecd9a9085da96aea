/*
 * Performs one blocking HTTP or HTTPS GET or POST with libcurl and returns its outcome as a
 * Response. Perform checks the header fields and builds them into a curl list, then SetOptions
 * applies the request to the easy handle. OnData and OnProgress share one Sink that caps the body
 * size and polls the caller's cancel flag during the transfer. The error text comes from the
 * sink's overflow flag, then the curl code, then the HTTP status, and ok is set only for a
 * completed 2xx response.
 */
#include "host/HttpTransfer.h"

#include <curl/curl.h>

#include <mutex>

namespace host::http {

namespace {

// Shared by OnData and OnProgress through curl's user pointer; it lives on Perform's stack and
// must outlast curl_easy_perform.
struct Sink {
  std::string* body;
  size_t limit;
  bool overflow = false;
  const std::atomic<bool>* cancel;
};

// Appends a chunk only if the body stays within limit: with limit 1000, a 900-byte body and a
// 200-byte chunk, 1100 > 1000, so nothing is appended and overflow is set.
size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body->size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // makes curl stop with CURLE_WRITE_ERROR
  }
  sink->body->append(data, n);
  return n;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK; a null cancel pointer never
// cancels.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* sink = static_cast<Sink*>(user);
  return sink->cancel && sink->cancel->load() ? 1 : 0;
}

// curl_global_init is not thread-safe, so call_once makes the first caller run it once for the
// process.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The transfer's settings: HTTP(S) only, no redirects, HTTP/1.1, the time limits, the body
// into the sink with its progress checks, the header lines, and GET or POST with the body.
void SetOptions(CURL* curl, const Request& request, Sink& sink, char* errorText, curl_slist* headers) {
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Keeps curl from using signals for its timeouts, which matters when transfers run on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
}

}  // namespace

Response Perform(const Request& request, const std::atomic<bool>* cancel) {
  Response response;
  if (request.url.empty()) {
    response.error = "no URL";
    return response;
  }
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.error = "can't start a transfer";
    return response;
  }
  // A zero first byte means curl left no message, so the generic curl_easy_strerror text is used
  // instead.
  char errorText[CURL_ERROR_SIZE] = {0};
  Sink sink{&response.body, request.maxResponseBytes, false, cancel};
  curl_slist* headers = nullptr;
  bool headersOk = true;
  for (const auto& [name, value] : request.headers) {
    // A field may not smuggle in further lines of its own.
    if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      curl_slist_free_all(headers);
      curl_easy_cleanup(curl);
      response.error = "invalid header field";
      return response;
    }
    const std::string line = value.empty() ? name + ";" : name + ": " + value;  // "Name;" sends an empty value
    curl_slist* next = curl_slist_append(headers, line.c_str());
    // On failure curl_slist_append returns null and leaves the old list intact, so headers is
    // still freed at the end and the transfer is skipped.
    if (!next) {
      headersOk = false;
      break;
    }
    headers = next;
  }
  if (request.post) {
    // Send the body at once instead of waiting for a "100 Continue".
    if (curl_slist* next = curl_slist_append(headers, "Expect:")) headers = next;
  }

  SetOptions(curl, request, sink, errorText, headers);

  // Starts as a failure code so that a skipped transfer is never read as a success.
  CURLcode code = CURLE_OUT_OF_MEMORY;
  if (headersOk) code = curl_easy_perform(curl);
  long status = 0;
  // The status stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  if (!headersOk) {
    response.error = "out of memory";
  } else if (code != CURLE_OK) {
    // Checked first because OnData's refusal surfaces only as a write error.
    if (sink.overflow) {
      response.error = "response too large";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
      response.error = "cancelled";
    } else {
      response.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
  } else if (status < 200 || status > 299) {
    response.error = "HTTP status " + std::to_string(status);
  } else {
    response.ok = true;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

}  // namespace host::http
