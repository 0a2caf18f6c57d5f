// What a read gives, read on a connection of its own on another thread while the caller's
// connection goes on with other work.
#pragma once

#include "platform/sql/Database.h"

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

// The other connection reads the folder as the caller's reads it (Database::readAlongside), and
// holds it for the other thread before that reads: a caller that waited for it while holding the
// folder could not have it start once a writer asked for the folder, and the writer would wait
// for the caller in turn. So the folder is taken without waiting: a writer that waits for it
// just then, a caller that writes (whose changes only it sees), one whose read the folder has
// moved on from, or one whose folder cannot be opened a second time reads it itself, at once.
template <typename T> class ReadAside
{
public:
    ReadAside(Database &db, std::function<T(Database &)> read) : m_db(db)
    {
        std::unique_ptr<Database> own;
        std::unique_ptr<ReadTransaction> hold;
        try {
            own = std::make_unique<Database>(db.folder(), std::chrono::milliseconds(0));
            if (std::optional<ReadTransaction> alongside = own->readAlongside(db))
                hold = std::make_unique<ReadTransaction>(std::move(*alongside));
            own->setBusyTimeout(db.busyTimeout());
        } catch (const std::exception &) {
            hold.reset();
        }
        if (!hold) {
            own.reset();
            m_value.emplace(read(db));
            return;
        }
        m_later = std::async(std::launch::async, [own = std::move(own), hold = std::move(hold),
                                                  read = std::move(read)]() mutable {
            const auto close = [&] {
                hold.reset();
                own.reset();
            };
            try {
                T value = read(*own);
                hold->commit();
                close();
                return value;
            } catch (...) {
                close();
                throw;
            }
        });
    }
    // Whether it is there, without waiting for it.
    bool ready() const
    {
        return m_value || m_later.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // It, waited for; what failed on the other thread is thrown here. A caller's read that lets
    // writers in goes on letting them in while it waits (the other thread does at its own pauses).
    T &get()
    {
        if (!m_value) {
            while (m_later.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
                m_db.pausePoint(kWaitIsLong);
            m_value.emplace(m_later.get());
        }
        return *m_value;
    }

private:
    // A wait counts as many rows worked through: the read looks for a writer after each.
    static constexpr int kWaitIsLong = 1 << 20;
    Database &m_db;
    std::optional<T> m_value;
    std::future<T> m_later;
};

} // namespace platform
