// A stand-in for the host's service modules in its tests: one file with both
// entry points, whose services answer without a network or a printer.
//   connectivity  starts at [Ethernet]; borvik_test_set_connection(kind)
//                 changes it as the platform would
//   printing      "prints" by rendering into a PDF in memory; true unless
//                 the renderer throws
#include "plugins/service_modules.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPointer>

namespace {

using namespace borvik;

class FakeConnectivity final : public Connectivity {
public:
    QList<ConnectionKind> current() const override { return m_kinds; }

    void set(QList<ConnectionKind> kinds) {
        if (kinds == m_kinds) {
            return;
        }
        m_kinds = std::move(kinds);
        Q_EMIT changed(m_kinds);
    }

private:
    QList<ConnectionKind> m_kinds{ConnectionKind::Ethernet};
};

QPointer<FakeConnectivity> g_connectivity;

class FakePrinting final : public Printing {
public:
    bool print(const QString& jobName, const DocumentRenderer& render, QWidget*) override {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        writer.setTitle(jobName);
        try {
            render(writer);
        } catch (...) {
            return false;
        }
        return true;
    }
    void preview(const QString& jobName, const DocumentRenderer& render, QWidget* parent) override {
        print(jobName, render, parent);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT borvik::Connectivity* borvik_connectivity() {
    auto* connectivity = new FakeConnectivity;
    g_connectivity = connectivity;
    return connectivity;
}

extern "C" Q_DECL_EXPORT borvik::Printing* borvik_printing(QWidget*) {
    return new FakePrinting;
}

// Changes the connection of the last connectivity made to one of `kind`.
extern "C" Q_DECL_EXPORT void borvik_test_set_connection(int kind) {
    if (g_connectivity) {
        g_connectivity->set({static_cast<ConnectionKind>(kind)});
    }
}
