#include "TerminalSim.h"

#include <array>
#include <asio.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::sim {

// Serves the terminal over TCP (one connection after another) and UDP (one peer at a time) on
// one io_context and thread, one request at a time per transport, and plays the faults that
// concern the network.
class TerminalSim::Network {
public:
    Network(Terminal& terminal, const TerminalSimOptions& options)
        : terminal_(terminal), fault_(options.fault), refuseTcp_(options.refuseTcp), slowDelay_(options.slowDelay)
    {
        Bind(options.address, options.port);
        if (!refuseTcp_)
            Accept();
        ReceiveUdp();
        thread_ = std::thread([this] { io_.run(); });
    }

    ~Network()
    {
        io_.stop();
        thread_.join();
    }

    uint16_t Port() const { return port_; }

private:
    void Bind(const std::string& address, uint16_t port)
    {
        const auto ip = asio::ip::make_address(address);
        // The port the system picks for TCP may be taken for UDP: then pick again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            acceptor_.open(ip.is_v6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4());
            acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
            acceptor_.bind({ip, port});
            // Refusing TCP: the port stays bound, so connections are refused, yet nobody listens.
            if (!refuseTcp_)
                acceptor_.listen();
            port_ = acceptor_.local_endpoint().port();
            std::error_code error;
            udp_.open(ip.is_v6() ? asio::ip::udp::v6() : asio::ip::udp::v4());
            udp_.bind({ip, port_}, error);
            if (!error)
                return;
            udp_.close();
            acceptor_.close();
            if (port != 0)
                throw std::runtime_error("UDP port " + std::to_string(port) + " is taken: " + error.message());
        }
        throw std::runtime_error("no port free for both TCP and UDP");
    }

    // Bytes that mean nothing, never the TCP magic.
    std::vector<uint8_t> Garbage(std::size_t size)
    {
        std::vector<uint8_t> bytes(std::max<std::size_t>(size, protocol::kTcpPrefixSize));
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random_());
        bytes[0] = 0x13;
        return bytes;
    }

    // ---- TCP ----

    void Accept()
    {
        acceptor_.async_accept(tcp_, [this](std::error_code error) {
            if (error) {
                if (error != asio::error::operation_aborted)
                    Accept();
                return;
            }
            stream_ = TcpRequestStream{};
            tcpSession_ = Session{false};
            cutDone_ = false;
            PumpTcp();
        });
    }

    void PumpTcp()
    {
        Request request;
        switch (stream_.Next(request)) {
        case TcpRequestStream::Result::kBroken:
            CloseTcp();
            return;
        case TcpRequestStream::Result::kNeedMore:
            tcp_.async_read_some(asio::buffer(readBuffer_), [this](std::error_code error, std::size_t n) {
                if (error) {
                    CloseTcp();
                    return;
                }
                stream_.Feed(std::span<const uint8_t>(readBuffer_.data(), n));
                PumpTcp();
            });
            return;
        case TcpRequestStream::Result::kRequest:
            break;
        }
        Reply reply = terminal_.Handle(request, tcpSession_);
        writeBuffer_.clear();
        for (const auto& packet : reply.packets) {
            const auto prefix = protocol::TcpPrefix(static_cast<uint32_t>(packet.size()));
            writeBuffer_.insert(writeBuffer_.end(), prefix.begin(), prefix.end());
            writeBuffer_.insert(writeBuffer_.end(), packet.begin(), packet.end());
        }
        bool closeAfter = reply.endsSession;
        if (reply.transfer && fault_ == Fault::kGarbage)
            writeBuffer_ = Garbage(writeBuffer_.size());
        if (reply.carriesData && fault_ == Fault::kCloseMidTransfer && !cutDone_) {
            writeBuffer_.resize(writeBuffer_.size() / 2);
            cutDone_ = true;
            closeAfter = true;
        }
        const auto write = [this, closeAfter] {
            asio::async_write(tcp_, asio::buffer(writeBuffer_), [this, closeAfter](std::error_code error, std::size_t) {
                if (error || closeAfter)
                    CloseTcp();
                else
                    PumpTcp();
            });
        };
        if (reply.transfer && fault_ == Fault::kSlow) {
            tcpTimer_.expires_after(slowDelay_);
            tcpTimer_.async_wait([this, write](std::error_code error) {
                if (error)
                    CloseTcp();
                else
                    write();
            });
            return;
        }
        write();
    }

    void CloseTcp()
    {
        terminal_.EndSession(tcpSession_);
        std::error_code ignored;
        tcp_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        tcp_.close(ignored);
        Accept();
    }

    // ---- UDP ----

    void ReceiveUdp()
    {
        udp_.async_receive_from(asio::buffer(udpBuffer_), udpFrom_, [this](std::error_code error, std::size_t n) {
            if (error == asio::error::operation_aborted)
                return;
            if (error) {
                ReceiveUdp();
                return;
            }
            HandleDatagram(n);
        });
    }

    void HandleDatagram(std::size_t size)
    {
        const auto request = ParseDatagram(std::span<const uint8_t>(udpBuffer_.data(), size));
        if (!request) {
            ReceiveUdp();
            return;
        }
        // One peer at a time; another one takes over by connecting.
        if (udpFrom_ != udpPeer_) {
            if (request->header.code != protocol::kConnect) {
                ReceiveUdp();
                return;
            }
            terminal_.EndSession(udpSession_);
            udpPeer_ = udpFrom_;
        }
        auto reply = std::make_shared<Reply>(terminal_.Handle(*request, udpSession_));
        if (reply->transfer && fault_ == Fault::kSlow) {
            udpTimer_.expires_after(slowDelay_);
            udpTimer_.async_wait([this, reply](std::error_code error) {
                if (error)
                    return;
                SendUdp(*reply);
                ReceiveUdp();
            });
            return;
        }
        SendUdp(*reply);
        ReceiveUdp();
    }

    void SendUdp(Reply& reply)
    {
        std::size_t count = reply.packets.size();
        bool drop = reply.endsSession;
        if (reply.carriesData && fault_ == Fault::kCloseMidTransfer) {
            count /= 2;
            drop = true;
        }
        std::error_code ignored;
        for (std::size_t i = 0; i < count; ++i) {
            if (reply.transfer && fault_ == Fault::kGarbage)
                reply.packets[i] = Garbage(reply.packets[i].size());
            udp_.send_to(asio::buffer(reply.packets[i]), udpPeer_, 0, ignored);
        }
        if (drop) {
            // The peer is forgotten: it has to connect again.
            terminal_.EndSession(udpSession_);
            udpPeer_ = {};
        }
    }

    Terminal& terminal_;
    const Fault fault_;
    const bool refuseTcp_;
    const std::chrono::milliseconds slowDelay_;
    uint16_t port_ = 0;
    std::minstd_rand random_{4370};

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};
    asio::ip::tcp::socket tcp_{io_};
    asio::steady_timer tcpTimer_{io_};
    TcpRequestStream stream_;
    Session tcpSession_{false};
    bool cutDone_ = false;
    std::array<uint8_t, 4096> readBuffer_{};
    std::vector<uint8_t> writeBuffer_;

    asio::ip::udp::socket udp_{io_};
    asio::steady_timer udpTimer_{io_};
    asio::ip::udp::endpoint udpFrom_;
    asio::ip::udp::endpoint udpPeer_;
    Session udpSession_{true};
    std::vector<uint8_t> udpBuffer_ = std::vector<uint8_t>(65536);

    std::thread thread_;
};

TerminalSim::TerminalSim(TerminalSimOptions options)
    : terminal_(options), network_(std::make_unique<Network>(terminal_, options))
{
}

TerminalSim::~TerminalSim() = default;

uint16_t TerminalSim::Port() const
{
    return network_->Port();
}

} // namespace tarvik::sim
