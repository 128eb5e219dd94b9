#pragma once
// The picker tests' fixture: the test server with the sample namespace, a connection to it in
// USER, scripted prompts, a scratch settings file, and Execute with the window driven from code.

#include "ide/picker/cachedialog.h"
#include "ide/picker/cachedialogform.h"

#include "core/mconnect.h"
#include "core/prompts.h"
#include "core/tests/server/fixture.h"
#include "core/tests/testapplication.h"
#include "testserver/system/testserver.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pickertest {

inline QString S(const char *text)
{
    return QString::fromLatin1(text);
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveWidgetApplication());
        ASSERT_TRUE(dir.isValid());
        auto scripted = std::make_unique<ScriptedUserPrompts>();
        prompts = scripted.get();
        scopedPrompts = std::make_unique<ScopedUserPrompts>(std::move(scripted));
        start(ts::VersionProfile::V50);
    }
    void TearDown() override { stop(); }

    void start(ts::VersionProfile profile)
    {
        ts::TestServerOptions options;
        options.profile = profile;
        options.sample = true;
        server = std::make_unique<ts::TestServer>(options);
        port = server->start();
        connection = servertest::connectLocal(port);
    }
    void stop()
    {
        connection.reset();
        if (server)
            server->stop();
        server.reset();
    }

    QString settingsFile() const { return dir.filePath(S("settings.ini")); }

    // A picker on the connection and the scratch settings.
    template <class Picker> std::unique_ptr<Picker> picker(const char *filter, int filterIndex = 1)
    {
        auto p = std::make_unique<Picker>();
        p->SetCacheConnect(connection.get());
        p->SetSettingsFile(settingsFile());
        p->SetFilter(S(filter));
        p->SetFilterIndex(filterIndex);
        return p;
    }

    // Execute with steps driving the window; the answer of Execute.
    bool execute(TCustomCacheDialog &picker, const std::function<void(TCustomCacheDialogForm &)> &steps)
    {
        ScopedPickerRunner runner([&](TCustomCacheDialogForm &form) {
            steps(form);
            return form.result();
        });
        return picker.Execute();
    }

    static QStringList captions(const TCustomCacheDialogForm &form)
    {
        QStringList list;
        const TPickerItemModel &items = form.lvItems->Items();
        for (int i = 0; i < items.Count(); ++i)
            list.append(items.Item(i).Caption);
        return list;
    }
    static int row(const TCustomCacheDialogForm &form, const char *caption)
    {
        return form.lvItems->Items().IndexOfCaption(S(caption));
    }
    static void type(TCustomCacheDialogForm &form, const QString &text) { form.cbFileName->setEditText(text); }

    // A routine source in one of the routine globals, as the development environment writes it.
    void storeRoutine(const QByteArray &global, const QByteArray &name, const QByteArray &language = "0")
    {
        server->store().set(global, {name, "0", "0"}, ts::StoredValue{"1", true});
        server->store().set(global, {name, "0", "1"}, ts::StoredValue{name + " q", false});
        server->store().set(global, {name, "LANG"}, ts::StoredValue{language, true});
    }

    // The client messages of this connection's job that contain the fragment.
    int countSent(const QByteArray &fragment)
    {
        int n = 0;
        for (const QByteArray &m : server->protocol().transcript().received(connection->Job().toInt()))
            n += m.contains(fragment) ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<ts::TestServer> server;
    std::uint16_t port = 0;
    std::unique_ptr<TMConnect> connection;
    ScriptedUserPrompts *prompts = nullptr;
    std::unique_ptr<ScopedUserPrompts> scopedPrompts;
};

} // namespace pickertest
