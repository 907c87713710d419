#include "print/CupsQueue.h"

#include <QByteArray>
#include <QString>

#include <cups/cups.h>

#include <cstring>

std::optional<QueueRefusal> askQueue(const QString& printerName)
{
    // Qt names a queue's instance after a slash, as lpoptions does; the
    // queue is the part before it.
    const int slash = int(printerName.indexOf(QLatin1Char('/')));
    const QByteArray queue = (slash < 0 ? printerName : printerName.left(slash)).toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")); // takes the request
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return std::nullopt;
    return lastRefusal();
}

std::optional<QueueRefusal> lastRefusal()
{
    const ipp_status_t status = cupsLastError();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    // Where CUPS lost the scheduler's words, its text is the system's for
    // errno 0 ("Success"); IPP's name for the status says more then.
    const char* text = cupsLastErrorString();
    const bool saysNothing = !text || !*text || std::strcmp(text, std::strerror(0)) == 0;
    return QueueRefusal{int(status), saysNothing ? ippErrorString(status) : text};
}
